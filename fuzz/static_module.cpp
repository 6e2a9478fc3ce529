#include "static_module.h"

namespace kqfuzz {

namespace {

// The entry points as a host takes them: those of the table from the table
// VwGetRtns fills, the others as exported.
template <typename Fn>
Fn entry(void* const* table, int index, Fn exported) {
    return index >= 0 ? reinterpret_cast<Fn>(table[index]) : exported;
}

template <typename T>
T data(const void* exported) {
    return static_cast<T>(exported);
}

kqtest::TwModule from_routine_table() {
    void* table[VW_RTNS_MIN_ENTRIES] = {};
    VwGetRtns(table, 30);
    kqtest::TwModule m{};
#define KQ_TAKE_ENTRY(name, member, at, ...) m.member = entry(table, KQ_ENTRY_INDEX(at), &::name);
    KQ_ENTRY_POINTS(KQ_TAKE_ENTRY)
#undef KQ_TAKE_ENTRY
#define KQ_TAKE_DATA(name, member, ...) m.member = data<decltype(m.member)>(&::name);
    KQ_EXPORTED_DATA(KQ_TAKE_DATA)
#undef KQ_TAKE_DATA
    return m;
}

} // namespace

const kqtest::TwModule& static_module() {
    static const kqtest::TwModule module = from_routine_table();
    return module;
}

} // namespace kqfuzz
