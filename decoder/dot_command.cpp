#include "decoder/dot_command.h"

#include "core/output_calls.h"

namespace tw {

namespace {

constexpr int kThreeDotBytes = 8;

bool is_letter(int b, char upper) { return b == upper || b == upper + ('a' - 'A'); }

// Reads the rest of a command word, passing each letter on. A byte that does
// not continue the word is given back and the word fails.
bool expect_letters(TwStream* s, TwProc* p, const char* uppers) {
    for (; *uppers != 0; ++uppers) {
        int c = read_byte(s);
        if (!is_letter(c, *uppers)) {
            if (c != kEnd) unread_byte(s);
            return false;
        }
        put_char(p, c);
    }
    return true;
}

// The alignment of a placement letter, or 0 for a byte that is none.
int placement_alignment(int b) {
    if (is_letter(b, 'L') || is_letter(b, 'A') || is_letter(b, 'M')) return 1;
    if (is_letter(b, 'R')) return 2;
    if (is_letter(b, 'C')) return 3;
    return 0;
}

// After HEAD or FOOT: digits, one more byte, and after "E" or "O" a placement.
void head_foot_tail(TwStream* s, TwProc* p) {
    int t;
    while ((t = read_byte(s)) >= '0' && t <= '9') put_char(p, t);
    if (t == kEnd) return;
    put_char(p, t);
    if (!is_letter(t, 'E') && !is_letter(t, 'O')) return;

    int32_t before = position(s);
    int a = read_byte(s);
    int alignment = placement_alignment(a);
    if (alignment != 0) {
        put_char(p, a);
    } else {
        seek(s, before); // the text decoder reads it next
        alignment = 1;
    }
    put_alignment(p, alignment);
}

} // namespace

void dot_command(TwStream* s, TwProc* p) {
    put_char(p, '.');
    put_char(p, '.');
    int b = read_byte(s);
    if (b == kEnd) return;
    put_char(p, b);
    if (b == '.') {
        for (int i = 0; i < kThreeDotBytes; ++i) {
            int c = read_byte(s);
            if (c == kEnd) return;
            put_char(p, c);
        }
    } else if (is_letter(b, 'P')) {
        if (expect_letters(s, p, "AGE")) put_special_char(p, SO_SPECIAL_PAGE);
    } else if (is_letter(b, 'H')) {
        if (expect_letters(s, p, "EAD")) head_foot_tail(s, p);
    } else if (is_letter(b, 'F')) {
        if (expect_letters(s, p, "OOT")) head_foot_tail(s, p);
    }
}

} // namespace tw
