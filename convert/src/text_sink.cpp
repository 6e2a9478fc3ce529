// text: the characters in UTF-8, each break a line end, a tab a tab
// character, a page a form feed.
#include "format_sink.h"
#include "kq/document.h"

namespace kq::convert::detail {

namespace {

class TextSink final : public FormatSink {
public:
    TextSink(Writer& out, const CodePage& cp) : FormatSink(out), cp_(cp) {}

    void on_char(uint16_t ch) override {
        const CodePage::Utf8& c = cp_.encoded(ch);
        out_.write_padded(c.bytes, c.size);
        lineOpen_ = true;
    }
    SoPutCharFn put_char_routine() const noexcept override {
        return &kq::direct_put_char<TextSink>;
    }
    void on_special_char(int32_t code) override {
        switch (code) {
        case SO_SPECIAL_TAB: put("\t"); break;
        case SO_SPECIAL_PAGE: put("\f"); break;
        case SO_SPECIAL_0x16: put("\u00A0"); break; // a space that does not break
        default: break;                            // 6 (a NUL byte) carries no text
        }
    }
    bool on_break(int32_t kind, int32_t) override {
        if (kind == SO_BREAK_TEXT || lineOpen_) out_.write("\n");
        lineOpen_ = false;
        return false;
    }

private:
    void put(std::string_view s) {
        out_.write(s);
        lineOpen_ = true;
    }

    const CodePage& cp_;
    bool lineOpen_ = false; // something written since the last line end
};

} // namespace

std::unique_ptr<FormatSink> make_text_sink(Writer& out, const CodePage& cp) {
    return std::make_unique<TextSink>(out, cp);
}

} // namespace kq::convert::detail
