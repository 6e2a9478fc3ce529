// VwGetData and VwSetData copy the 44-byte stream state block; they differ
// only in which argument is the source.
#include <string.h>

#include "filter/export.h"
#include "host/filter_entry.h"

TW_EXPORT void VwGetData(void* target, void* source) {
    memcpy(target, source, TW_STATE_BLOCK_SIZE);
}

TW_EXPORT void VwSetData(void* source, void* target) {
    memcpy(target, source, TW_STATE_BLOCK_SIZE);
}
