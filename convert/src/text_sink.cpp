// text: the characters in UTF-8, each break a line end, a tab a tab
// character, a page a form feed.
#include "format_sink.h"
#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

namespace {

class TextSink final : public FormatSink {
public:
    TextSink(Writer& out, const CodePage& cp)
        : FormatSink(out), table_(cp.table()), lineEnd_(out.position()) {}

    void on_char(uint16_t ch) override {
        const CodePage::Utf8& c = table_[CodePage::index(ch)];
        out_.write_padded(c.bytes, c.size);
    }
    void on_special_char(int32_t code) override {
        switch (code) {
        case SO_SPECIAL_TAB: out_.write("\t"); break;
        case SO_SPECIAL_PAGE: out_.write("\f"); break;
        case SO_SPECIAL_HARD_SPACE: out_.write("\u00A0"); break;
        default: break;                            // 6 (a NUL byte) carries no text
        }
    }
    void on_break(int32_t kind) override {
        // A line end for every break in the text, and at the end only when
        // something was written since the last one.
        if (kind == SO_BREAK_TEXT || out_.position() != lineEnd_) out_.write("\n");
        lineEnd_ = out_.position();
    }

private:
    const CodePage::Table table_; // a copy in the sink: one load less per character
    uint64_t lineEnd_; // the writer's position after the last line end
};

} // namespace

std::unique_ptr<DocumentSink> make_text_sink(Writer& out, const PipelineSettings& settings) {
    return std::make_unique<RendererPipeline<TextSink>>(out, settings, *settings.codepage);
}

} // namespace kq::convert::detail
