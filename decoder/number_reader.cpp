#include "decoder/number_reader.h"

namespace tw {

int32_t read_number(TwStream* s, int* last) {
    // state 0: integer part; 3: after a point; 2: one fraction digit read; 1: two.
    int state = 0;
    uint32_t whole = 0;
    uint32_t fraction = 0;
    for (;;) {
        int b = read_byte(s);
        if (b >= '0' && b <= '9') {
            uint32_t digit = static_cast<uint32_t>(b - '0');
            if (state == 0) {
                whole = whole * 10u + digit;
            } else if (state >= 2) {
                fraction = fraction * 10u + digit;
                --state;
            } // a third fraction digit is ignored
        } else if (b == '.') {
            state = 3; // the fraction keeps its digits
        } else if (b == '+' || b == '-') {
            // a sign has no effect
        } else {
            if (b == ';') unread_byte(s);
            *last = b;
            break;
        }
    }
    uint32_t value = whole * 100u;
    if (state == 2) value += fraction * 10u;
    if (state == 1) value += fraction;
    return static_cast<int32_t>(value);
}

} // namespace tw
