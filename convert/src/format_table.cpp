// Every output format, one row each: its names, files, media type, the
// options that apply to it and its renderer. Adding a format is adding a
// row here and its renderer.
#include "format_table.h"

#include <array>

#include "sinks.h"

namespace kq::convert::detail {

namespace {

// Leaves `p` as the caller set it, so command lines reach the text renderer according to the
// caller's own choice. The unnamed settings are there because each factory must match
// RendererFactory to fit in a row.
std::unique_ptr<DocumentSink> text(Writer& out, PipelineSettings& p, const SinkSettings&) {
    return make_text_sink(out, p);
}

// `p.codepage` must be set by now, since make_html_sink dereferences it. The title is passed even
// without standalone, and the renderer then doesn't write it.
std::unique_ptr<DocumentSink> html(Writer& out, PipelineSettings& p, const SinkSettings& s) {
    return make_html_sink(out, p, s.standalone, s.title, s.tables);
}

std::unique_ptr<DocumentSink> json(Writer& out, PipelineSettings& p, const SinkSettings&) {
    // Json carries command lines as blocks of their own.
    p.rendererKeepsCommands = false;
    // Comes after the change to `p`, because the sink is made from those settings. `p` is the
    // caller's object, so the change is still there after the return.
    return make_json_sink(out, p, false);
}

std::unique_ptr<DocumentSink> blocks(Writer& out, PipelineSettings& p, const SinkSettings&) {
    p.rendererKeepsCommands = false;
    // The same sink as json; the last argument is what selects one block a line with the metadata
    // on the last.
    return make_json_sink(out, p, true);
}

// Only the tables choice is passed on; standalone and title have no effect here, which agrees with
// the false in this format's standalone column.
std::unique_ptr<DocumentSink> markdown(Writer& out, PipelineSettings& p, const SinkSettings& s) {
    return make_markdown_sink(out, p, s.tables);
}

std::unique_ptr<DocumentSink> raw(Writer& out, PipelineSettings& p, const SinkSettings&) {
    return make_raw_sink(out, p);
}

// Unlike json, the commands choice goes to the renderer itself and `p` is left unchanged.
std::unique_ptr<DocumentSink> docx(Writer& out, PipelineSettings& p, const SinkSettings& s) {
    return make_docx_sink(out, p, s.commands);
}

std::unique_ptr<DocumentSink> odt(Writer& out, PipelineSettings& p, const SinkSettings& s) {
    return make_odt_sink(out, p, s.commands);
}

// In the order of Format. The columns after the media type: offered, UTF-8,
// then the options that apply: standalone, commands, tables, jsonl content.
constexpr std::array<FormatRow, 9> kRows{{
    {{Format::Text, "text", nullptr,
      "paragraphs and breaks as lines, tabs as tab characters, a page as a form feed", ".txt",
      "text/plain", true, true, false, true, false, true},
     text},
    {{Format::Html, "html", nullptr,
      "paragraphs with alignment, indents, line spacing and type size as CSS, character attributes "
      "as spans with classes tw-bold (code 2), tw-italic (4), tw-underline (8), tw-sup (10), "
      "tw-sub (11), tw-strike (12); -s writes a whole page with a style sheet",
      ".html", "text/html", true, true, true, true, true, false},
     html},
    {{Format::Json, "json", nullptr,
      "a document model: layouts applied, paragraphs with runs of text and their attributes, tab "
      "stops, page breaks, command lines",
      ".json", "application/json", true, true, false, true, false, false},
     json},
    {{Format::Jsonl, "jsonl", nullptr,
      "one JSON record per input, in input order: path, status, error, bytes_in, chars_out, ms, and "
      "content or output_path",
      nullptr, nullptr, true, true, false, true, false, false},
     nullptr},
    {{Format::Markdown, "markdown", "md",
      "paragraphs, attributes, tables and page breaks as CommonMark with GitHub tables", ".md",
      "text/markdown", true, true, false, true, true, true},
     markdown},
    {{Format::Raw, "raw", nullptr,
      "one line per output call of the module with its arguments, and one per read with its result",
      ".raw", "text/plain", true, true, false, false, false, false},
     raw},
    {{Format::Blocks, "blocks", nullptr,
      "the json format's blocks one a line, then a last line with the metadata", ".json", nullptr,
      false, true, false, true, false, false},
     blocks},
    {{Format::Docx, "docx", nullptr,
      "a word-processor document (WordprocessingML): paragraphs with alignment, indents, line spacing, "
      "tab stops and type sizes, a named style a layout, runs with their attributes, page breaks, "
      "headers and footers",
      ".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true, false, false,
      true, false, false},
     docx},
    {{Format::Odt, "odt", nullptr,
      "a word-processor document (OpenDocument Text), with what docx carries", ".odt",
      "application/vnd.oasis.opendocument.text", true, false, false, true, false, false},
     odt},
}};

// Compares each row's Format value with its index. If the html and json rows were swapped, index 1
// would hold Json, whose value is 2, and the result would be false.
constexpr bool rows_in_format_order() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].info.format) != i) return false;
    return true;
}
// format_row indexes by the enum value, so a misplaced row would silently give another format's
// renderer; this stops the build instead. A Format added at the end without a row still passes.
static_assert(rows_in_format_order(), "a format's row is at its Format's place");

// Copies the public half of each row into an array of its own, because a span needs FormatInfo
// objects side by side and in kRows a renderer pointer follows each one.
constexpr std::array<FormatInfo, kRows.size()> public_rows() {
    std::array<FormatInfo, kRows.size()> infos{};
    for (std::size_t i = 0; i < kRows.size(); ++i) infos[i] = kRows[i].info;
    return infos;
}
constexpr std::array<FormatInfo, kRows.size()> kInfos = public_rows();

} // namespace

// A value with no row makes at() throw std::out_of_range. The renderer in the returned row can be
// null, so check it before calling.
const FormatRow& format_row(Format format) { return kRows.at(static_cast<std::size_t>(format)); }

} // namespace kq::convert::detail

namespace kq::convert {

// Includes the rows that are not offered, such as blocks, so a caller listing formats for users
// has to look at that column. The span stays valid for the whole run.
std::span<const FormatInfo> formats() { return detail::kInfos; }

const FormatInfo& format_info(Format format) { return detail::format_row(format).info; }

} // namespace kq::convert
