#include "output_trampolines.h"

namespace kq {

namespace {

using detail::deliver;

Sink& sink_of(void* user1) { return *static_cast<Sink*>(user1); }

extern "C" int32_t kq_SoPutChar(uint16_t ch, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_char(ch), 0; });
}

extern "C" int32_t kq_SoPutSpecialChar(int32_t code, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_special_char(code), 0; });
}

extern "C" int32_t kq_SoPutTabStop(const SoTabStop* stop, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_tab_stop(*stop), 0; });
}

// A held exception stops the read at the next break.
extern "C" int32_t kq_SoPutBreak(int32_t kind, int32_t zero, void* user1, void* user2) {
    static_cast<detail::ReadState*>(user2)->lastBreakKind = kind;
    return deliver(user2, 1, [&] { return sink_of(user1).on_break(kind, zero) ? 1 : 0; });
}

extern "C" int32_t kq_SoPutSection(int32_t a, int32_t b, int32_t c, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_section(a, b, c), 0; });
}

extern "C" int32_t kq_SoPutFontSize(uint16_t size, void* user1, void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_font_size(size), 0; });
}

extern "C" int32_t kq_SoPutSpacing(int32_t three, uint32_t value, int32_t zero1, int32_t zero2,
                                  void* user1, void* user2) {
    return deliver(user2, 0,
                   [&] { return sink_of(user1).on_spacing(three, value, zero1, zero2), 0; });
}

extern "C" int32_t kq_SoPutFormat(int32_t selector, int32_t a, int32_t b, int32_t c, void* user1,
                                 void* user2) {
    return deliver(user2, 0, [&] { return sink_of(user1).on_format(selector, a, b, c), 0; });
}

template <typename Fn>
void* address(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// The routine installed for each id: its trampoline, or for characters the
// sink's own routine when it has one. (Routines are told apart by id: two of
// them share a signature.)
template <int Id, typename Fn>
void* installed(Fn trampoline, const Sink& sink) {
    if constexpr (Id == SO_PUTCHAR) {
        if (SoPutCharFn own = sink.put_char_routine()) return address(own);
    }
    return address(trampoline);
}

} // namespace

// Every routine of the one list (host/output_routines.h), in its order, by
// its trampoline kq_Name.
void install_output_routines(const Routines& rtns, TwProc* proc, Sink& sink,
                             detail::ReadState& state) {
#define KQ_INSTALL_ROUTINE(ID, id, Name, ...) rtns.setSoRtn(ID, installed<ID>(&kq_##Name, sink), proc);
    KQ_OUTPUT_ROUTINES(KQ_INSTALL_ROUTINE)
#undef KQ_INSTALL_ROUTINE
    rtns.setUser(&sink, &state, proc);
}

} // namespace kq
