// Where a document's output calls arrive: one virtual function per output
// routine, with the arguments the module passes (user1 and user2 are the
// reference host's own and do not appear). Every function has an empty
// default, so a sink overrides only what it needs.
#ifndef KQ_SINK_H
#define KQ_SINK_H

#include <cstdint>

#include "host/output_routines.h"

namespace kq {

class Sink {
public:
    virtual ~Sink() = default;

    // SoPutChar: a document byte 0..255, in the document's own code page.
    virtual void on_char(uint16_t ch) { (void)ch; }
    // SoPutSpecialChar: 1 tab, 3 (byte 0x16), 4 page, 6 (byte 0x00).
    virtual void on_special_char(int32_t code) { (void)code; }
    // SoPutTabStop: one stop of the list between format selectors 21 and 23;
    // the record is valid only during the call.
    virtual void on_tab_stop(const SoTabStop& stop) { (void)stop; }
    // SoPutBreak: kind 1 within the text, 2 at the end of the text or input.
    // Returning true at kind 1 makes the read stop there (Document::read
    // then returns ReadEnd::Stopped); the answer at kind 2 is not used.
    virtual bool on_break(int32_t kind, int32_t zero) {
        (void)kind, (void)zero;
        return false;
    }
    // SoPutSection: made only by Document::section.
    virtual void on_section(int32_t a, int32_t b, int32_t c) { (void)a, (void)b, (void)c; }
    // SoPutFontSize: the type size.
    virtual void on_font_size(uint16_t size) { (void)size; }
    // SoPutSpacing: (3, line spacing in twips, 0, 0).
    virtual void on_spacing(int32_t three, uint32_t value, int32_t zero1, int32_t zero2) {
        (void)three, (void)value, (void)zero1, (void)zero2;
    }
    // SoPutFormat: selector 8 attribute (code, on, 0), 12 alignment (code,
    // 0, 0), 13 indents in twips (left, right, first line), 21 and 23 around
    // a list of tab stops.
    virtual void on_format(int32_t selector, int32_t a, int32_t b, int32_t c) {
        (void)selector, (void)a, (void)b, (void)c;
    }

    // The routine the module calls for SoPutChar, asked once when a document
    // is opened. nullptr (the default): the host's trampoline, which calls
    // on_char through the vtable. A final sink whose characters are its hot
    // path returns &direct_put_char<Self> (kq/document.h): one indirect call
    // per character instead of two.
    virtual SoPutCharFn put_char_routine() const noexcept { return nullptr; }
};

} // namespace kq

#endif
