#include "document_conversion.h"

#include <system_error>

#include "kq/document.h"

namespace kq::convert::detail {

kq::ReadEnd convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings) {
    std::unique_ptr<FormatSink> sink = make_sink(out, settings);
    kq::Document doc(module, input, *sink);
    sink->start();
    doc.section();
    kq::ReadEnd end;
    do {
        end = doc.read();
        sink->read_ended(end == kq::ReadEnd::InputEnd ? -1 : 0);
    } while (end == kq::ReadEnd::Stopped);
    // The module takes a failed Read for the end of the input.
    if (input.read_error() != 0)
        throw std::system_error(input.read_error(), std::generic_category(), inputName);
    sink->finish();
    out.flush();
    return end;
}

} // namespace kq::convert::detail
