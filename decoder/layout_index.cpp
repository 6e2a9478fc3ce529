// Building the layout index from the layout table, looking a layout up, and
// switching the window of layout numbers it holds.
#include "decoder/layout_index.h"

#include <string.h>

#include "core/format.h"
#include "core/keywords.h"

namespace tw {

namespace {

// The window of a layout number, or -1 for 1000 and above.
int window_of(int32_t n) {
    if (n <= kLayoutSlots - 1) return 0;
    if (n >= kFirstUnwindowedNumber) return -1;
    return n / kLayoutSlots;
}

bool in_window_held(const TwSave& v, int32_t n) {
    return v.windowBase <= n && n <= v.windowBase + (kLayoutSlots - 1);
}

// Three bytes of an entry (number or tag), the end of input as 0xFF.
void read_field(TwStream* s, uint8_t field[4]) {
    for (int i = 0; i < 3; ++i) field[i] = lookahead_byte(read_byte(s));
    field[3] = 0;
}

// Window 0: ";MR" entries 1..199 take their slot (a later one overwrites);
// other entries of 1..200 copy slot 0 into their slot while it is empty.
void record_window0(TwSave& v, int32_t n, bool definition, int32_t offset) {
    if (definition && n >= 1 && n <= 199) {
        v.layoutOffsets[n - 1] = offset;
    } else if (n >= 1 && n <= 200 && v.layoutOffsets[n - 1] == 0) {
        v.layoutOffsets[n - 1] = v.layoutOffsets[0];
    }
}

} // namespace

void build_layout_index(TwStream* s, TwProc* p, int window) {
    TwSave& v = p->save;
    memset(v.layoutOffsets, 0, sizeof v.layoutOffsets);
    const int32_t base = window * kLayoutSlots;
    bool startSeen[kWindowCount] = {};

    int32_t at;
    for (;;) {
        at = position(s);
        int b = read_byte(s);
        if (b == kEnd || b == kByteEndOfFile) break;
        if (b != 'L') continue;
        // Bytes inside an entry are entry bytes, 0x1A and the end of input too.
        if (read_byte(s) != 'Y') continue;
        if (read_byte(s) != 'T') continue;
        read_byte(s); // separator
        uint8_t number[4], tag[4];
        read_field(s, number);
        read_field(s, tag);
        int32_t n = decimal_field(number);
        if (n > kLastIndexedNumber) break;
        bool definition = matches_keyword(p, kKeywordLayoutTag, tag);
        if (window == 0) {
            record_window0(v, n, definition, position(s));
            int k = window_of(n);
            if (k > 0 && !startSeen[k]) {
                startSeen[k] = true;
                v.windowStarts[k] = at;
            }
        } else if (definition && n >= base && n < base + kLayoutSlots) {
            v.layoutOffsets[n - base] = position(s);
        }
    }
    if (window == 0) {
        // A window without entries is scanned from where this scan ended: it finds none.
        for (int k = 1; k < kWindowCount; ++k)
            if (!startSeen[k]) v.windowStarts[k] = at;
    }
}

int32_t layout_offset(const TwProc* p, int16_t n) {
    const TwSave& v = p->save;
    int32_t slot = v.windowBase == 0 ? n - 1 : n - v.windowBase;
    if (slot < 0 || slot >= kLayoutSlots) return 0;
    return v.layoutOffsets[slot];
}

bool window_switch(TwStream* s, TwProc* p, int16_t n) {
    TwSave& v = p->save;
    if (in_window_held(v, n)) return false;
    int k = window_of(n);
    if (k < 0) return false;
    seek(s, v.windowStarts[k]);
    build_layout_index(s, p, k);
    v.windowBase = static_cast<int16_t>(k * kLayoutSlots);
    return true;
}

} // namespace tw
