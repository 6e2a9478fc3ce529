// A sink that writes one output format as the output calls arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codepage.h"
#include "kq/sink.h"
#include "kq/convert.h"
#include "writer.h"

namespace kq::convert::detail {

class FormatSink : public kq::Sink {
public:
    explicit FormatSink(Writer& out) : out_(out) {}
    // Before the first call of the document.
    virtual void start() {}
    // After each read, with the result VwStreamRead gave (0 or -1).
    virtual void read_ended(int32_t result) { (void)result; }
    // After the last read: completes the output (the writer is flushed by
    // the caller).
    virtual void finish() {}

protected:
    Writer& out_;
};

struct SinkSettings {
    Format format = Format::Text; // Jsonl writes its content format
    const CodePage* codepage = nullptr;
    bool standalone = false;
    std::string title;            // of a standalone HTML page
    bool tables = true;           // html, markdown: tab-stop tables as tables
};

std::unique_ptr<FormatSink> make_text_sink(Writer& out, const CodePage& cp);
std::unique_ptr<FormatSink> make_html_sink(Writer& out, const CodePage& cp, bool standalone,
                                           const std::string& title, bool tables);
std::unique_ptr<FormatSink> make_json_sink(Writer& out, const CodePage& cp);
std::unique_ptr<FormatSink> make_markdown_sink(Writer& out, const CodePage& cp, bool tables);
std::unique_ptr<FormatSink> make_raw_sink(Writer& out);

inline std::unique_ptr<FormatSink> make_sink(Writer& out, const SinkSettings& s) {
    switch (s.format) {
    case Format::Html: return make_html_sink(out, *s.codepage, s.standalone, s.title, s.tables);
    case Format::Json: return make_json_sink(out, *s.codepage);
    case Format::Markdown: return make_markdown_sink(out, *s.codepage, s.tables);
    case Format::Raw: return make_raw_sink(out);
    case Format::Text:
    case Format::Jsonl:
    case Format::Blocks: break;
    }
    return make_text_sink(out, *s.codepage);
}

} // namespace kq::convert::detail
