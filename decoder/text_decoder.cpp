// One read of the text body. It first brings the host's formatting state up
// to date, then decodes byte by byte until the host stops it at a break, the
// text body ends, or the input ends.
#include "core/format.h"
#include "core/keywords.h"
#include "core/output_calls.h"
#include "decoder/attributes.h"
#include "decoder/bracketed_code.h"
#include "decoder/layout_index.h"
#include "decoder/layout_interpreter.h"
#include "decoder/line_start.h"
#include "decoder/text_decoder.h"

namespace tw {

namespace {

constexpr int kSignatureWordBytes = sizeof kSignatureWord - 1;

// Three plus signs and "LIFETREE". A byte that breaks a run of plus signs is
// not looked at again; after a failed word the scan goes on after its bytes.
void scan_signature(TwStream* s, TwProc* p) {
    for (;;) {
        // Each byte before the next plus sign would end a try at once.
        skip_buffered_until(s, '+');
        int b = 0;
        int pluses = 0;
        while (pluses < kSignaturePluses && (b = read_byte(s)) == '+') ++pluses;
        if (pluses < kSignaturePluses) {
            if (b == kEnd) return;
            continue;
        }
        uint8_t word[kSignatureWordBytes + 1];
        for (int i = 0; i < kSignatureWordBytes; ++i) word[i] = lookahead_byte(b = read_byte(s));
        word[kSignatureWordBytes] = 0;
        if (matches_keyword(p, kKeywordSignature, word) || b == kEnd) return;
    }
}

void first_read(TwStream* s, TwProc* p) {
    TwSave& v = p->save;
    scan_signature(s, p);
    v.windowStarts[0] = position(s);
    build_layout_index(s, p, 0);
    v.firstRead = 0;
    v.savedPos = 0;
    seek(s, 0);
    interpret_layout(v.layoutNo, s, p);
    put_alignment(p, 1); // whatever the first layout set
    v.alignment = 1;
    put_font_size(p, v.fontSize);
}

void later_read(TwStream* s, TwProc* p) {
    TwSave& v = p->save;
    v.savedPos = position(s);
    put_font_size(p, v.fontSize);
    interpret_layout(v.layoutNo, s, p); // leaves the stream at savedPos
}

// The attributes that are on, the alignment and the spacing, so that the
// host's state is complete wherever the read begins.
void report_state(TwProc* p) {
    const TwSave& v = p->save;
    static constexpr int kReportOrder[] = {SO_ATTR_BOLD,      SO_ATTR_STRIKETHROUGH, SO_ATTR_ITALIC,
                                           SO_ATTR_SUBSCRIPT, SO_ATTR_SUPERSCRIPT,   SO_ATTR_UNDERLINE};
    for (int code : kReportOrder) {
        if (attribute_on(v, code)) put_attribute(p, code, true);
    }
    put_alignment(p, v.alignment);
    put_spacing(p);
}

// Superscript and subscript are never on together: each byte first switches
// the other one's attribute off, else toggles its own.
void attribute_pair(TwProc* p, int own, int other) {
    TwSave& v = p->save;
    if (attribute_on(v, other)) {
        switch_attribute(p, other, false);
    } else {
        toggle_attribute(p, own);
    }
}

void paragraph_end_attributes(TwProc* p) {
    static constexpr int kOffOrder[] = {SO_ATTR_SUBSCRIPT, SO_ATTR_SUPERSCRIPT, SO_ATTR_ITALIC,
                                        SO_ATTR_UNDERLINE, SO_ATTR_BOLD,        SO_ATTR_STRIKETHROUGH};
    for (int code : kOffOrder) {
        if (attribute_on(p->save, code)) switch_attribute(p, code, false);
    }
}

// A run of text bytes from b on, each passed to SoPutChar; returns the
// first byte that is not text (or kEnd), read as read_byte reads it. The
// stream's count and cur live in registers here and are written back before
// every call, so a routine always sees the stream as it stands; one that
// moves the stream has the run go on from where it left it.
int text_run(TwStream* s, TwProc* p, int b, uint16_t& charCount) {
    int32_t count = s->count;
    uint8_t* cur = s->cur;
    for (;;) {
        put_char(p, b);
        ++charCount;
        if (s->count != count || s->cur != cur) {
            count = s->count;
            cur = s->cur;
        }
        if (--count < 0) {
            s->count = count;
            b = refill(s);
            count = s->count;
            cur = s->cur;
        } else {
            b = *cur++;
            s->count = count;
            s->cur = cur;
        }
        if (b < kFirstTextByte) return b;
    }
}

int32_t decode(TwStream* s, TwProc* p) {
    int b = read_byte(s);
    bool lineStart = true;
    int16_t tabCount = 0;  // tabs since the line began
    uint16_t charCount = 0; // text bytes since the read began or the last paragraph end

    for (;;) {
        if (lineStart) {
            lineStart = false;
            b = line_start(s, p, b);
            if (b == kEndRead) return 0;
        }
        if (b >= kFirstTextByte) { // text
            b = text_run(s, p, b, charCount);
            continue;
        }
        switch (b) {
        case kEnd:
            put_end_break(p);
            return -1;
        case kByteNul: put_special_char(p, SO_SPECIAL_NUL); break;
        case kByteBracket: bracketed_code(s, p, tabCount); break;
        case kByteTab:
            ++tabCount;
            put_special_char(p, SO_SPECIAL_TAB);
            break;
        case kByteLineFeed: { // a break before any text of the paragraph, else a space
            bool broke = charCount == 0;
            if (broke) {
                if (put_break_stops(p)) return 0;
            } else {
                put_char(p, ' ');
            }
            int c;
            do c = read_byte(s);
            while (c == ' ');
            b = line_start_check(s, p, c);
            if (b == kEndRead) return 0;
            tabCount = 0;
            lineStart = broke;
            continue; // b is the next byte to decode
        }
        case kByteBold: toggle_attribute(p, SO_ATTR_BOLD); break;
        case kByteParagraphEnd: // and its two bytes
            read_byte(s);
            read_byte(s);
            paragraph_end_attributes(p);
            if (put_break_stops(p)) return 0;
            tabCount = 0;
            charCount = 0;
            lineStart = true;
            break;
        case kByteHardSpace: put_special_char(p, SO_SPECIAL_HARD_SPACE); break;
        case kByteSubscript: attribute_pair(p, SO_ATTR_SUBSCRIPT, SO_ATTR_SUPERSCRIPT); break;
        case kByteSuperscript: attribute_pair(p, SO_ATTR_SUPERSCRIPT, SO_ATTR_SUBSCRIPT); break;
        case kByteStrikethrough: toggle_attribute(p, SO_ATTR_STRIKETHROUGH); break;
        case kByteUnderline: toggle_attribute(p, SO_ATTR_UNDERLINE); break;
        case kByteItalic: toggle_attribute(p, SO_ATTR_ITALIC); break;
        default: break; // 0x01-0x07, 0x0B-0x11, 0x13, 0x15, 0x17, 0x1A, 0x1B, 0x1E: nothing
        }
        b = read_byte(s);
    }
}

} // namespace

int32_t read_document(TwStream* s, TwProc* p) {
    if (p->save.firstRead != 0) {
        first_read(s, p);
    } else {
        later_read(s, p);
    }
    report_state(p);
    return decode(s, p);
}

} // namespace tw

