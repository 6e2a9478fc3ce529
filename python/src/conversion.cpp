#include "conversion.h"

#include "utf8_text.h"

namespace py = pybind11;

namespace kq_py {

namespace {

kq::convert::Result convert_titled(const kq::convert::Converter& converter, const Source& source,
                                   const kq::convert::Output& output, const kq::convert::Options& options) {
    if (options.standalone && options.title.empty() && !source.title().empty()) {
        auto titled = options;
        titled.title = source.title();
        return converter.convert(source.input(), output, titled);
    }
    return converter.convert(source.input(), output, options);
}

// The output is UTF-8; "replace" keeps a str even for the raw format's
// quoting of odd bytes, should any pass through.
py::object decode(const std::string& text) { return utf8_to_str(text); }

} // namespace

const kq::convert::Converter& converter() {
    // Left to the end of the process on purpose: a thread still converting
    // at interpreter exit must not see the module unloaded under it.
    static const kq::convert::Converter* shared = new kq::convert::Converter();
    return *shared;
}

Converted convert_to_memory(const kq::convert::Converter& converter, const Source& source,
                            const kq::convert::Options& options) {
    Converted converted;
    converted.result = convert_titled(converter, source, kq::convert::Output::buffer(converted.content), options);
    converted.metadataJson = kq::convert::metadata_json(converted.result.metadata);
    return converted;
}

py::tuple to_python(const Converted& converted, kq::convert::Format format) {
    const auto& result = converted.result;
    py::object error = result.ok() ? py::object(py::none()) : decode(result.error);
    const bool hasContent = result.ok() || (format == kq::convert::Format::Jsonl && !converted.content.empty());
    // A binary format's content (docx, odt) is bytes: decoding it would
    // damage the package.
    const bool text = kq::convert::format_info(format).utf8;
    py::object content = !hasContent ? py::object(py::none())
                         : text      ? decode(converted.content)
                                     : py::object(py::bytes(converted.content));
    return py::make_tuple(kq::convert::status_name(result.status), std::move(error), result.bytesIn,
                          result.charsOut, decode(converted.metadataJson), std::move(content));
}

} // namespace kq_py
