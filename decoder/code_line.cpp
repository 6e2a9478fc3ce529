// The code line: two-letter codes, each followed by its value and ";".
//   FJt/FJf justification, FDt/FD* the mode for LD and BL, LD lines per inch,
//   BL lines per two inches, TS type size, RP spacing (0 single, 1 double).
#include "decoder/layout_parts.h"

#include "core/output_calls.h"
#include "decoder/number_reader.h"

namespace tw {

namespace {

enum class FdMode { Unset, On, Off };

constexpr uint32_t kMaxSpacingValue = 1999; // RP above 19.99 is ignored

// Reads up to and including the next ";" (a CR is not special here).
// False at the end of data.
bool skip_through_semicolon(TwStream* s) {
    for (;;) {
        int b = read_byte(s);
        if (b == ';') return true;
        if (b == kEnd) return false;
    }
}

// After a code's value byte d: a ";" ends the code, anything else is
// skipped through the next ";". False at the end of data.
bool finish_code(TwStream* s, int d) {
    if (d == ';') return true;
    if (d == kEnd) return false;
    return skip_through_semicolon(s);
}

void apply_justification(TwProc* p, int d) {
    TwSave& v = p->save;
    if (d == 't' && v.justifyOn == 0) {
        if (v.alignment != SO_ALIGN_JUSTIFY) put_alignment(p, SO_ALIGN_JUSTIFY);
        v.justifyOn = 1;
        v.alignment = SO_ALIGN_JUSTIFY;
    } else if (d == 'f' && v.justifyOn != 0) {
        v.justifyOn = 0;
        if (v.alignment != SO_ALIGN_LEFT) put_alignment(p, SO_ALIGN_LEFT);
        v.alignment = SO_ALIGN_LEFT;
    }
}

// The second letter of the numeric codes LD, BL, TS and RP.
int second_letter(int first) {
    switch (first) {
    case 'L': return 'D';
    case 'B': return 'L';
    case 'T': return 'S';
    default: return 'P';
    }
}

// The line height of LD (lines per inch) or BL: no line height follows from 0.
void set_line_height(TwSave& v, int32_t numerator, int32_t n) {
    if (n != 0) v.lineHeight = static_cast<uint32_t>(numerator / n);
}

} // namespace

CodeLineResult read_code_line(TwStream* s, TwProc* p) {
    TwSave& v = p->save;
    CodeLineResult r = {false, false, false};
    FdMode fd = FdMode::Unset;
    for (;;) {
        int b = read_byte(s);
        if (b == kByteCR || b == kEnd) return r;
        if (b == ';') continue;

        int c = read_byte(s);
        if (c == kEnd) return r;
        int last = 0; // the byte that ended a number
        bool more;
        switch (b) {
        case 'F':
            if (c == 'J') {
                int d = read_byte(s);
                r.justifySeen = true;
                apply_justification(p, d);
                more = finish_code(s, d);
            } else if (c == 'D') {
                int d = read_byte(s);
                fd = d == 't' ? FdMode::On : FdMode::Off;
                more = finish_code(s, d);
            } else {
                continue; // c stays consumed, a ";" or CR too
            }
            break;
        case 'L':
        case 'B':
        case 'T':
        case 'R': {
            if (c == ';') continue;
            if (c != second_letter(b)) {
                more = skip_through_semicolon(s);
                break;
            }
            if (b == 'L' && fd != FdMode::On) {
                r.spacingSet = true;
                set_line_height(v, 144000, read_number(s, &last));
            } else if (b == 'B' && fd != FdMode::Off) {
                r.spacingSet = true;
                set_line_height(v, 288000, read_number(s, &last));
            } else if (b == 'T') {
                r.typeSizeSet = true;
                v.fontSize = static_cast<uint16_t>(read_number(s, &last) / 100);
            } else if (b == 'R') {
                uint32_t n = static_cast<uint32_t>(read_number(s, &last));
                if (n <= kMaxSpacingValue) {
                    v.spacing = (12u * n + 1200u) / 10u;
                    r.spacingSet = true;
                }
            }
            more = last != kEnd && skip_through_semicolon(s);
            break;
        }
        default:
            // An unknown code: its second byte is already read; skip through ";".
            more = c == ';' || skip_through_semicolon(s);
            break;
        }
        if (!more) return r;
    }
}

} // namespace tw
