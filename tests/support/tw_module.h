// The filter module as a host sees it: libkq_tw.so loaded with dlopen, every
// export found by name. Tests that use it know only the module's C ABI.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/filter_entry.h"

namespace kqtest {

struct TwModule {
    // One field per export, named as host/entry_points.h names it; a data
    // field holds the export's address.
#define KQ_ENTRY_POINT_FIELD(name, member, ...) decltype(&::name) member;
    KQ_ENTRY_POINTS(KQ_ENTRY_POINT_FIELD)
#undef KQ_ENTRY_POINT_FIELD
#define KQ_DATA_FIELD(name, member, type, bounds)                                                  \
    std::add_pointer_t<std::remove_extent_t<decltype(::name)>> member;
    KQ_EXPORTED_DATA(KQ_DATA_FIELD)
#undef KQ_DATA_FIELD

    // Loaded once per process from KQ_MODULE_PATH; aborts with the dlerror
    // text when the module or one of its names is missing.
    static const TwModule& get();
};

} // namespace kqtest
