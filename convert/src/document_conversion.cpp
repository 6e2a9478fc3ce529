/*
 * Runs one document through the module: it picks the sink for the wanted format, gives it to a
 * kq::Document to receive the output, and reads on while a read merely stopped and the sink
 * reports no cut. The order matters: start, section, the reads, each followed by read_ended, then
 * the check for a read error, and last finish and flush. A read error throws before finish, so the
 * output is then left without its closing part.
 */
#include "document_conversion.h"

#include <system_error>

#include "kq/document.h"
#include "sinks.h"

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
    switch (s.format) {
    case Format::Html: return make_html_sink(out, p, s.standalone, s.title, s.tables);
    case Format::Json:
    case Format::Blocks:
        // Json carries command lines as blocks of their own.
        p.rendererKeepsCommands = false;
        return make_json_sink(out, p, s.format == Format::Blocks);
    case Format::Markdown: return make_markdown_sink(out, p, s.tables);
    case Format::Raw: return make_raw_sink(out, p);
    case Format::Text:
    case Format::Jsonl: break;
    }
    // Jsonl would be rendered as plain text here.
    return make_text_sink(out, p);
}

} // namespace

void convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings, const ReadLimits& limits, Metadata& metadata) {
    std::unique_ptr<DocumentSink> sink = make_sink(out, settings, limits, input);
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
    // A cut outranks how the last read ended; without one, TextEnd gives EndLine and InputEnd
    // gives EndOfInput.
    metadata.textEnd = sink->cut()                    ? *sink->cut()
                       : end == kq::ReadEnd::TextEnd ? TextEnd::EndLine
                                                     : TextEnd::EndOfInput;
    sink->finish(metadata);
    out.flush();
}

} // namespace kq::convert::detail
