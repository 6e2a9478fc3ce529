#include "decoder/bracketed_code.h"

#include "core/format.h"
#include "core/output_calls.h"
#include "decoder/layout_parts.h"

namespace tw {

namespace {

constexpr int16_t kTabPairs = kTabEntries / 2;

// The indents of a paragraph that hangs at the stop the line's last tab
// reached. Before any tab, or past the table, the left indent stands alone.
void indent_at_tab(TwProc* p, int16_t tabCount) {
    const TwSave& v = p->save;
    int32_t reached = tabCount >= 1 && tabCount <= kTabPairs ? v.tabs[2 * tabCount - 2] : 0;
    put_format(p, SO_FORMAT_INDENTS, add_twips(v.leftIndent, reached), right_indent(v),
               add_twips(v.leftIndent, v.tabs[2 * kFirstLinePair]));
}

// Drops bytes through the closing 0x08 or to the end of input. The bytes the
// code's content used never count as the closing 0x08.
void skip_to_bracket(TwStream* s) {
    int b;
    do b = read_byte(s);
    while (b != kByteBracket && b != kEnd);
}

} // namespace

void bracketed_code(TwStream* s, TwProc* p, int16_t tabCount) {
    int t = read_byte(s);
    if (t == kCodeIndent) {
        t = read_byte(s);
        if (t == kCodeIndentSecond) {
            indent_at_tab(p, tabCount);
            skip_to_bracket(s);
            return;
        }
    }
    if (t == kCodeFontSize && read_byte(s) == kCodeFontSizeSecond) {
        int size = read_byte(s);
        if (read_byte(s) == kCodeFontSize && size != kEnd) {
            p->save.fontSize = static_cast<uint16_t>(size);
            put_font_size(p, p->save.fontSize);
        }
    }
    skip_to_bracket(s);
}

} // namespace tw
