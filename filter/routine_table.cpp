// VwGetRtns: the host's table of entry points, filled by interface version.
// Entries the version does not reach keep what the host put there.
#include "filter/export.h"
#include "host/filter_entry.h"

namespace {

void* entry(auto* fn) { return reinterpret_cast<void*>(fn); }

} // namespace

TW_EXPORT void VwGetRtns(void** table, uint16_t interfaceVersion) {
    table[34] = nullptr;
    table[35] = nullptr;
    if (interfaceVersion == 0) return;

    table[VW_RTN_STREAM_OPEN] = entry(VwStreamOpen);
    table[VW_RTN_STREAM_SECTION] = entry(VwStreamSection);
    table[VW_RTN_STREAM_READ] = entry(VwStreamRead);
    table[VW_RTN_STREAM_TELL] = entry(VwStreamTell);
    table[VW_RTN_STREAM_SEEK] = entry(VwStreamSeek);
    table[VW_RTN_GET_INFO] = entry(VwGetInfo);
    table[VW_RTN_GET_DATA] = entry(VwGetData);
    table[VW_RTN_SET_DATA] = entry(VwSetData);
    table[VW_RTN_LOCAL_UP] = entry(VwLocalUp);
    table[VW_RTN_LOCAL_DOWN] = entry(VwLocalDown);
    table[VW_RTN_ALLOC_PROC] = entry(VwAllocProc);
    table[VW_RTN_FREE_PROC] = entry(VwFreeProc);
    table[VW_RTN_SET_USER] = entry(VwSetUser);
    table[VW_RTN_SET_SO_RTN] = entry(VwSetSoRtn);
    table[VW_RTN_STREAM_CLOSE] = entry(VwStreamClose);
    table[15] = nullptr;
    table[16] = nullptr;
    table[VW_RTN_STREAM_READ_RECORD] = entry(VwStreamReadRecord);
    if (interfaceVersion <= 18) return;

    table[VW_RTN_DO_SPECIAL] = entry(VwDoSpecial);
    if (interfaceVersion <= 22) return;

    for (int i = 19; i <= 22; ++i) table[i] = nullptr;
    if (interfaceVersion <= 29) return;

    for (int i = 23; i <= 33; ++i) table[i] = nullptr;
}
