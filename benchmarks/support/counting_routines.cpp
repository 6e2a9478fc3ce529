#include "counting_routines.h"

#include "host/output_routines.h"

namespace kqbench {

namespace {

Counts& of(void* user1) { return *static_cast<Counts*>(user1); }

int32_t count_special(int32_t, void* u1, void*) {
    ++of(u1).specials;
    return 0;
}
int32_t count_tab(const SoTabStop*, void* u1, void*) {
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
    VwSetSoRtn(SO_PUTCHAR, address(count_char), proc);
    VwSetSoRtn(SO_PUTSPECIALCHAR, address(count_special), proc);
    VwSetSoRtn(SO_PUTTABSTOP, address(count_tab), proc);
    VwSetSoRtn(SO_PUTBREAK, address(count_break), proc);
    VwSetSoRtn(SO_PUTSECTION, address(count_section), proc);
    VwSetSoRtn(SO_PUTFONTSIZE, address(count_font_size), proc);
    VwSetSoRtn(SO_PUTSPACING, address(count_spacing), proc);
    VwSetSoRtn(SO_PUTFORMAT, address(count_format), proc);
    VwSetUser(counts, nullptr, proc);
}

} // namespace kqbench
