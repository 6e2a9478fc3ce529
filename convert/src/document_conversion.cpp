/*
 * Runs one document through the module into the sink that the format table supplies for the chosen
 * format. Reads repeat while the module stops and the sink has not cut the text. A read error is
 * raised before the metadata is completed and the sink finished, so a broken input does not get a
 * regular ending.
 */
#include "document_conversion.h"

#include <system_error>

#include "format_table.h"
#include "kq/document.h"

namespace kq::convert::detail {

namespace {

std::unique_ptr<DocumentSink> make_sink(Writer& out, const SinkSettings& s, const ReadLimits& limits,
                                        const kq::InputFile& input) {
    PipelineSettings p;
    p.progress = limits.progress;
    p.input = &input;
    p.codepage = s.codepage;
    p.textKeepsCommands = s.commands == Commands::Keep;
    p.rendererKeepsCommands = p.textKeepsCommands;
    p.maxChars = limits.maxChars;
    p.deadline = limits.deadline;
    return format_row(s.format).renderer(out, p, s);
}

} // namespace

void convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings, const ReadLimits& limits, Metadata& metadata,
             const std::function<void(Metadata&)>& complete) {
    std::unique_ptr<DocumentSink> sink = make_sink(out, settings, limits, input);
    // Declared after the sink it feeds, so it is destroyed first.
    kq::Document doc(module, input, *sink);
    sink->start();
    doc.section();
    kq::ReadEnd end;
    do {
        end = doc.read();
        sink->read_ended(end == kq::ReadEnd::InputEnd ? -1 : 0);
    } while (end == kq::ReadEnd::Stopped && !sink->cut());
    // The module takes a failed Read for the end of the input.
    if (input.read_error() != 0)
        throw std::system_error(input.read_error(), std::generic_category(), inputName);
    // A cut by the sink takes precedence over the way the last read ended.
    metadata.textEnd = sink->cut()                    ? *sink->cut()
                       : end == kq::ReadEnd::TextEnd ? TextEnd::EndLine
                                                     : TextEnd::EndOfInput;
    complete(metadata);
    sink->finish(metadata);
    out.flush();
}

} // namespace kq::convert::detail
