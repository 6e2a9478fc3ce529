// VwGetRtns: the host's table of entry points, filled by interface version
// from the one list of entry points (host/entry_points.h). Entries the
// version does not reach keep what the host put there.
#include "filter/export.h"
#include "host/filter_entry.h"

namespace {

void* entry(auto* fn) { return reinterpret_cast<void*>(fn); }

// Index -1 (NO_VW_RTN) is outside the table; version 0 reaches only the
// entries that are written always.
bool written(int index, unsigned leastVersion, unsigned interfaceVersion) {
    return index >= 0 && interfaceVersion >= leastVersion;
}

} // namespace

TW_EXPORT void VwGetRtns(void** table, uint16_t interfaceVersion) {
#define KQ_FILL_ENTRY(name, member, at, version, driven, ...)                                      \
    if (written(KQ_ENTRY_INDEX(at), version, interfaceVersion))                                    \
        table[KQ_ENTRY_INDEX(at)] = entry(name);
    KQ_ENTRY_POINTS(KQ_FILL_ENTRY)
#undef KQ_FILL_ENTRY
#define KQ_FILL_NULLS(first, last, version)                                                        \
    if (written(first, version, interfaceVersion))                                                 \
        for (int i = first; i <= last; ++i) table[i] = nullptr;
    KQ_NULL_ENTRIES(KQ_FILL_NULLS)
#undef KQ_FILL_NULLS
}
