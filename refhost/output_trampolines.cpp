#include "output_trampolines.h"

namespace kq {

namespace {

using detail::deliver;

Sink& sink_of(void* user1) { return *static_cast<Sink*>(user1); }

extern "C" int32_t kq_put_char(uint16_t ch, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_char(ch), 0; });
}

extern "C" int32_t kq_put_special_char(int32_t code, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_special_char(code), 0; });
}

extern "C" int32_t kq_put_tab_stop(const SoTabStop* stop, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_tab_stop(*stop), 0; });
}

// A held exception stops the read at the next break.
extern "C" int32_t kq_put_break(int32_t kind, int32_t zero, void* user1, void* user2) {
    static_cast<detail::ReadState*>(user2)->lastBreakKind = kind;
    return deliver(user2, 1, [&] { return sink_of(user1).on_break(kind, zero) ? 1 : 0; });
}

extern "C" int32_t kq_put_section(int32_t a, int32_t b, int32_t c, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_section(a, b, c), 0; });
}

extern "C" int32_t kq_put_font_size(uint16_t size, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_font_size(size), 0; });
}

extern "C" int32_t kq_put_spacing(int32_t three, uint32_t value, int32_t zero1, int32_t zero2,
                                  void* user1, void* user2) {
    return deliver(user2, 0,
                   [&] { return sink_of(user1).on_spacing(three, value, zero1, zero2), 0; });
}

extern "C" int32_t kq_put_format(int32_t selector, int32_t a, int32_t b, int32_t c, void* user1,
                                 void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_format(selector, a, b, c), 0; });
}

template <typename Fn>
void* address(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

} // namespace

void install_output_routines(const Routines& rtns, TwProc* proc, Sink& sink,
                             detail::ReadState& state) {
    SoPutCharFn putChar = sink.put_char_routine();
    rtns.setSoRtn(SO_PUTCHAR, address(putChar != nullptr ? putChar : &kq_put_char), proc);
    rtns.setSoRtn(SO_PUTSPECIALCHAR, address(&kq_put_special_char), proc);
    rtns.setSoRtn(SO_PUTTABSTOP, address(&kq_put_tab_stop), proc);
    rtns.setSoRtn(SO_PUTBREAK, address(&kq_put_break), proc);
    rtns.setSoRtn(SO_PUTSECTION, address(&kq_put_section), proc);
    rtns.setSoRtn(SO_PUTFONTSIZE, address(&kq_put_font_size), proc);
    rtns.setSoRtn(SO_PUTSPACING, address(&kq_put_spacing), proc);
    rtns.setSoRtn(SO_PUTFORMAT, address(&kq_put_format), proc);
    rtns.setUser(&sink, &state, proc);
}

} // namespace kq
