#include "conversion.h"

#include <chrono>
#include <memory>

#include "jsonl_record.h"

namespace py = pybind11;

namespace kq_py {

const kq::convert::Converter& converter() {
    // Left to the end of the process on purpose: a thread still converting
    // at interpreter exit must not see the module unloaded under it.
    static const kq::convert::Converter* shared = new kq::convert::Converter();
    return *shared;
}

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

// How the library calls an input by default (its header documents these).
std::string display_name(const kq::convert::Input& input) {
    using Kind = kq::convert::Input::Kind;
    if (!input.name.empty()) return input.name;
    switch (input.kind) {
    case Kind::Path: return input.pathName == "-" ? "stdin" : input.pathName;
    case Kind::Fd: return "fd " + std::to_string(input.descriptor);
    case Kind::Bytes: break;
    }
    return "memory";
}

// jsonl: the content format converted, then wrapped in twconv's record.
Converted convert_to_record(const kq::convert::Converter& converter, const Source& source,
                            const kq::convert::Options& options) {
    auto contentOptions = options;
    contentOptions.format = options.jsonlContent;
    std::string content;
    const auto start = std::chrono::steady_clock::now();
    Converted converted;
    converted.result = converter.convert(source.input(), kq::convert::Output::buffer(content), contentOptions);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    converted.metadataJson = kq::convert::metadata_json(converted.result.metadata);
    converted.content = jsonl_record(display_name(source.input()), converted.result, converted.metadataJson, content,
                                     static_cast<uint64_t>(ms.count()));
    return converted;
}

} // namespace

Converted convert_to_memory(const kq::convert::Converter& converter, const Source& source,
                            const kq::convert::Options& options) {
    if (options.format == kq::convert::Format::Jsonl) return convert_to_record(converter, source, options);
    Converted converted;
    converted.result = convert_titled(converter, source, kq::convert::Output::buffer(converted.content), options);
    converted.metadataJson = kq::convert::metadata_json(converted.result.metadata);
    return converted;
}

namespace {

// The output is UTF-8; "replace" keeps a str even for the raw format's
// quoting of odd bytes, should any pass through.
py::object decode(const std::string& text) {
    PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(str);
}

} // namespace

py::tuple to_python(const Converted& converted, kq::convert::Format format) {
    const auto& result = converted.result;
    py::object error = result.ok() ? py::object(py::none()) : decode(result.error);
    const bool hasContent = result.ok() || (format == kq::convert::Format::Jsonl && !converted.content.empty());
    py::object content = hasContent ? decode(converted.content) : py::object(py::none());
    return py::make_tuple(kq::convert::status_name(result.status), std::move(error), result.bytesIn,
                          result.charsOut, decode(converted.metadataJson), std::move(content));
}

} // namespace kq_py
