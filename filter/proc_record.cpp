// The per-document record: creation and release through the host memory
// service, and the host's set-up (user values, output routines).
#include <string.h>

#include "core/tw_proc.h"
#include "filter/export.h"
#include "host/host_services.h"

// The record is one locked, zeroed block that holds its own handle, so it can be released from its
// pointer alone. Its routine slots start null; VwLocalUp fills them with SODummy, so VwSetSoRtn
// has to come after it.
TW_EXPORT TwProc* VwAllocProc(void) {
    void* handle = SYSNativeAlloc(sizeof(TwProc));
    if (handle == nullptr) return nullptr;
    void* block = SYSNativeLock(handle);
    if (block == nullptr) {
        SYSNativeFree(handle);
        return nullptr;
    }
    TwProc* proc = static_cast<TwProc*>(block);
    memset(proc, 0, sizeof *proc);
    proc->nativeHandle = handle;
    return proc;
}

TW_EXPORT void VwFreeProc(TwProc* proc) {
    // Copied out first, because the handle lives inside the block being unlocked.
    void* handle = proc->nativeHandle;
    if (handle == nullptr) return;
    SYSNativeUnlock(handle);
    SYSNativeFree(handle);
}

TW_EXPORT void VwSetUser(void* user1, void* user2, TwProc* proc) {
    proc->user1 = user1;
    proc->user2 = user2;
}

TW_EXPORT void VwSetSoRtn(uint16_t id, void* routine, TwProc* proc) {
    int slot = routine_slot(id);
    if (slot < 0) return;
    // A null routine becomes SODummy, keeping the slot callable.
    proc->soRtnTable[slot] = routine != nullptr ? routine : reinterpret_cast<void*>(SODummy);
}
