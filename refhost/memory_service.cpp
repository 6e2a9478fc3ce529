// The host memory service over the process heap. A handle is the block's own
// address, so locking cannot fail and needs no bookkeeping.
#include <stdlib.h>

#include "host/host_services.h"

extern "C" {

void* SYSNativeAlloc(uint32_t size) { return malloc(size != 0 ? size : 1); }

void* SYSNativeLock(void* handle) { return handle; }

void SYSNativeUnlock(void*) {}

void SYSNativeFree(void* handle) { free(handle); }

} // extern "C"
