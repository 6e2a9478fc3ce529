#include "counting_routines.h"

#include "host/output_routines.h"

namespace kqbench {

namespace {

Counts& of(void* user1) { return *static_cast<Counts*>(user1); }

int32_t count_special(int32_t, void* u1, void*) {
    ++of(u1).specials;
    return 0;
}
int32_t count_tab_stop(const SoTabStop*, void* u1, void*) {
    ++of(u1).other;
    return 0;
}
int32_t count_break(int32_t, int32_t, void* u1, void*) {
    ++of(u1).breaks;
    return 0; // never stop: one read decodes the whole text
}
int32_t count_section(int32_t, int32_t, int32_t, void* u1, void*) {
    ++of(u1).other;
    return 0;
}
int32_t count_font_size(uint16_t, void* u1, void*) {
    ++of(u1).other;
    return 0;
}
int32_t count_spacing(int32_t, uint32_t, int32_t, int32_t, void* u1, void*) {
    ++of(u1).other;
    return 0;
}
int32_t count_format(int32_t, int32_t, int32_t, int32_t, void* u1, void*) {
    ++of(u1).other;
    return 0;
}

template <typename Fn>
void* address(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

} // namespace

int32_t count_char(uint16_t ch, void* u1, void*) {
    Counts& c = of(u1);
    ++c.chars;
    c.checksum += ch;
    return 0;
}

void install_counting_routines(TwProc* proc, Counts* counts) {
    // Each routine counts into a field of its own, so each is written out; a
    // routine added to the list and not given here is warned of.
    const SoRoutineSet routines = {.SoPutChar = count_char,
                                   .SoPutSpecialChar = count_special,
                                   .SoPutTabStop = count_tab_stop,
                                   .SoPutBreak = count_break,
                                   .SoPutSection = count_section,
                                   .SoPutFontSize = count_font_size,
                                   .SoPutSpacing = count_spacing,
                                   .SoPutFormat = count_format};
#define KQ_INSTALL_ROUTINE(ID, id, Name, ...) VwSetSoRtn(ID, address(routines.Name), proc);
    KQ_OUTPUT_ROUTINES(KQ_INSTALL_ROUTINE)
#undef KQ_INSTALL_ROUTINE
    VwSetUser(counts, nullptr, proc);
}

} // namespace kqbench
