// Entry points that exist for the host's table and do nothing, and SODummy,
// the output routine that stands in for every routine the host did not
// install. They take no parameters, so any argument list is safe: the
// caller cleans up its own arguments.
#include "filter/export.h"
#include "host/filter_entry.h"

TW_EXPORT void VwStreamClose(void) {}
TW_EXPORT void VwStreamReadRecord(void) {}
TW_EXPORT int32_t VwDoSpecial(void) { return 0; }
TW_EXPORT void VwGetSectionDataFunc(void) {}
TW_EXPORT void VwSetSectionDataFunc(void) {}
TW_EXPORT int32_t SODummy(void) { return 0; }
