// The ruler: markers, each followed by a position code up to ";", with any
// other bytes between them skipped.
#include "decoder/layout_parts.h"

namespace tw {

namespace {

// A position digit: "0".."9" count 0..9, "A".."F" 10..15 (the byte as a
// signed 8-bit value; a missing digit counts as NUL, -48).
int digit_value(uint8_t t) {
    int v = static_cast<int8_t>(t);
    return v <= '9' ? v - '0' : v - 55;
}

// Reads a position code: up to two stored bytes, ended by ";" (consumed) or
// by a third byte (consumed and dropped). False at the end of data.
bool read_position(TwStream* s, int16_t* position) {
    uint8_t digits[2] = {0, 0};
    int stored = 0;
    bool more = true;
    for (;;) {
        int c = read_byte(s);
        if (c == ';') break;
        if (c == kEnd) {
            more = false;
            break;
        }
        if (stored == 2) break;
        digits[stored++] = static_cast<uint8_t>(c);
    }
    int columns = 16 * digit_value(digits[0]) + digit_value(digits[1]);
    *position = static_cast<int16_t>(static_cast<uint16_t>(columns * kColumnTwips));
    return more;
}

bool is_tab_marker(int b) { return b == '+' || b == '<' || b == '!' || b == ',' || b == '.'; }

} // namespace

RulerResult read_ruler(TwStream* s, TwProc* p) {
    TwSave& v = p->save;
    RulerResult r = {0, false, false};
    for (;;) {
        int b = read_byte(s);
        if (b == kByteCR) return r;
        if (b == kEnd) break;
        if (r.tabStops == kMaxTabStops) continue; // full: pass over the rest of the ruler
        if (!is_tab_marker(b) && b != '#' && b != '\\' && b != '/' && b != '@') continue;

        int16_t pos;
        bool more = read_position(s, &pos);
        if (is_tab_marker(b)) {
            v.tabs[2 * r.tabStops] = pos;
            v.tabs[2 * r.tabStops + 1] = static_cast<int16_t>(b);
            ++r.tabStops;
        } else if (b == '#') {
            v.tabs[2 * kFirstLinePair] = pos;
            v.tabs[2 * kFirstLinePair + 1] = '#';
            r.indentsSet = true;
        } else if (b == '\\') {
            v.leftIndent = pos - kColumnTwips;
            r.indentsSet = true;
        } else if (b == '/') {
            v.rightEdge = pos;
            r.indentsSet = true;
        } // '@': the position is read and dropped
        if (!more) break;
    }
    r.endOfData = true;
    return r;
}

} // namespace tw
