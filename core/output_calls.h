// The eight output routines as the decoder calls them: through the record's
// routine table, with user1 and user2 always last.
#pragma once

#include "core/format.h"
#include "core/tw_proc.h"

namespace tw {

template <typename Fn>
inline Fn routine(const TwProc* p, unsigned id) {
    return reinterpret_cast<Fn>(p->soRtnTable[routine_slot(id)]);
}

inline void put_char(TwProc* p, int ch) {
    routine<SoPutCharFn>(p, SO_PUTCHAR)(static_cast<uint16_t>(ch), p->user1, p->user2);
}

inline void put_special_char(TwProc* p, int32_t code) {
    routine<SoPutSpecialCharFn>(p, SO_PUTSPECIALCHAR)(code, p->user1, p->user2);
}

inline void put_tab_stop(TwProc* p, const SoTabStop* stop) {
    routine<SoPutTabStopFn>(p, SO_PUTTABSTOP)(stop, p->user1, p->user2);
}

// True when the host answers 1 (as a 16-bit value): the read stops.
inline bool put_break_stops(TwProc* p) {
    int32_t answer = routine<SoPutBreakFn>(p, SO_PUTBREAK)(SO_BREAK_TEXT, 0, p->user1, p->user2);
    return static_cast<uint16_t>(answer) == 1;
}

// The end of the text or of the input; the answer is not looked at.
inline void put_end_break(TwProc* p) {
    routine<SoPutBreakFn>(p, SO_PUTBREAK)(SO_BREAK_END, 0, p->user1, p->user2);
}

inline void put_section(TwProc* p) {
    routine<SoPutSectionFn>(p, SO_PUTSECTION)(0, 0, 0, p->user1, p->user2);
}

inline void put_font_size(TwProc* p, uint16_t size) {
    routine<SoPutFontSizeFn>(p, SO_PUTFONTSIZE)(size, p->user1, p->user2);
}

// Reports spacing * lineHeight / 120, in unsigned 32-bit arithmetic.
inline void put_spacing(TwProc* p) {
    uint32_t value = p->save.spacing * p->save.lineHeight / kSingleSpacing;
    routine<SoPutSpacingFn>(p, SO_PUTSPACING)(3, value, 0, 0, p->user1, p->user2);
}

inline void put_format(TwProc* p, int32_t selector, int32_t a, int32_t b, int32_t c) {
    routine<SoPutFormatFn>(p, SO_PUTFORMAT)(selector, a, b, c, p->user1, p->user2);
}

inline void put_attribute(TwProc* p, int32_t code, bool on) {
    put_format(p, SO_FORMAT_ATTRIBUTE, code, on ? 1 : 0, 0);
}

inline void put_alignment(TwProc* p, int32_t code) {
    put_format(p, SO_FORMAT_ALIGNMENT, code, 0, 0);
}

} // namespace tw
