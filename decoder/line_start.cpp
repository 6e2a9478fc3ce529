#include "decoder/line_start.h"

#include <string.h>

#include "core/format.h"
#include "core/keywords.h"
#include "core/output_calls.h"
#include "decoder/dot_command.h"
#include "decoder/layout_index.h"
#include "decoder/layout_interpreter.h"

namespace tw {

namespace {

constexpr int32_t kMaxIndent = INT16_MAX; // the indent of a long run stays here
constexpr int kMarkerBytes = sizeof kLayoutSwitch - 1; // "..LAYOUT", "..TWFMT " and "..LYT ++"
constexpr int kLytBytes = 6;                           // "..LYT "
constexpr int kNumberFieldBytes = kSwitchNumberBytes;

// Dot test: two dots begin a command line.
int dot_test(TwStream* s, TwProc* p, int b) {
    const bool inPlace = buffered(s, 1);
    int32_t after = position(s);
    int d = inPlace ? *s->cur : read_byte(s);
    const uint8_t dots[3] = {lookahead_byte(b), lookahead_byte(d), 0};
    if (matches_keyword(p, kKeywordDotDot, dots)) {
        if (inPlace) skip_buffered(s, 1);
        dot_command(s, p);
        return read_byte(s);
    }
    if (!inPlace) seek(s, after);
    return b;
}

// "..LAYOUT" or "..TWFMT " and a three-byte number: the keyword and the number
// are shown as text, the rest of the line dropped, and the layout applied.
int layout_switch(TwStream* s, TwProc* p, const uint8_t marker[kMarkerBytes]) {
    TwSave& v = p->save;
    for (int i = 0; i < kMarkerBytes; ++i) put_char(p, marker[i]);
    uint8_t field[kNumberFieldBytes + 1];
    for (int i = 0; i < kNumberFieldBytes; ++i) field[i] = lookahead_byte(read_byte(s));
    field[kNumberFieldBytes] = 0;
    for (int i = 0; i < kNumberFieldBytes && field[i] != 0; ++i) put_char(p, field[i]);
    v.layoutNo = static_cast<int16_t>(decimal_field(field));

    int c;
    do c = read_byte(s);
    while (c != '\n' && c != kEnd);
    v.savedPos = position(s); // the start of the following line

    bool reloaded = window_switch(s, p, v.layoutNo);
    if (put_break_stops(p)) {
        if (reloaded) seek(s, v.savedPos); // a stop always leaves the stream at the next line
        return kEndRead;
    }
    interpret_layout(v.layoutNo, s, p);
    return read_byte(s);
}

} // namespace

int line_start(TwStream* s, TwProc* p, int b) {
    if (b == ' ') {
        const TwSave& v = p->save;
        int32_t indent = 0;
        for (;;) {
            b = read_byte(s);
            if (b != ' ') break;
            indent = indent + kSpaceTwips > kMaxIndent ? kMaxIndent : indent + kSpaceTwips;
            // Spaces the left indent or the first-line position covers are absorbed.
            if (static_cast<uint32_t>(indent) > static_cast<uint32_t>(v.leftIndent)
                && indent > v.tabs[2 * kFirstLinePair])
                put_char(p, ' ');
        }
    }
    return line_start_check(s, p, b);
}

int line_start_check(TwStream* s, TwProc* p, int b) {
    const bool inPlace = buffered(s, kMarkerBytes - 1);
    int32_t after = position(s);
    uint8_t marker[kMarkerBytes + 1];
    marker[0] = lookahead_byte(b);
    if (inPlace) {
        memcpy(marker + 1, s->cur, kMarkerBytes - 1);
    } else {
        for (int i = 1; i < kMarkerBytes; ++i) marker[i] = lookahead_byte(read_byte(s));
    }
    marker[kMarkerBytes] = 0;

    if (matches_keyword(p, kKeywordLayout, marker) || matches_keyword(p, kKeywordTwfmt, marker)) {
        if (inPlace) skip_buffered(s, kMarkerBytes - 1);
        b = layout_switch(s, p, marker);
        if (b == kEndRead) return kEndRead;
        return dot_test(s, p, b);
    }
    uint8_t lyt[kLytBytes + 1];
    memcpy(lyt, marker, kLytBytes);
    lyt[kLytBytes] = 0;
    if (matches_keyword(p, kKeywordLytPlus, marker) || matches_keyword(p, kKeywordLytSpace, lyt)) {
        if (inPlace) skip_buffered(s, kMarkerBytes - 1);
        put_end_break(p); // the end of the text body
        return kEndRead;
    }
    if (!inPlace) seek(s, after);
    return dot_test(s, p, b);
}

} // namespace tw
