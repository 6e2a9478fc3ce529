/*
 * Takes over malloc and free where the interposer is built in, forwarding to the C library; while
 * armed, malloc numbers its calls, returns null where the fault fires and lists the blocks it
 * hands out, and free strikes them off again.
 */
#include "malloc_faults.h"

#ifndef KQ_NO_MALLOC_INTERPOSER
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);
#endif

namespace kqrobust {

// Plain static storage: malloc may run before any constructor.
static MallocFaults faults;

MallocFaults& malloc_faults() { return faults; }

// Leaves the live list alone, so blocks not yet freed stay counted across runs.
void MallocFaults::arm(kqtest::HostFault f) {
    fault = f;
    calls = 0;
    armed = true;
}

#ifdef KQ_NO_MALLOC_INTERPOSER
bool MallocFaults::available() const { return false; }
#else
bool MallocFaults::available() const { return true; }
#endif

} // namespace kqrobust

#ifndef KQ_NO_MALLOC_INTERPOSER
extern "C" void* malloc(size_t size) {
    kqrobust::MallocFaults& f = kqrobust::faults;
    if (!f.armed) return __libc_malloc(size);
    f.lastSize = size;
    if (f.fault.fires(++f.calls)) return nullptr;
    void* block = __libc_malloc(size);
    if (block != nullptr && f.liveCount < kqrobust::MallocFaults::kTracked) f.live[f.liveCount++] = block;
    return block;
}

extern "C" void free(void* block) {
    kqrobust::MallocFaults& f = kqrobust::faults;
    // Also runs while disarmed, because the module may free its blocks later.
    for (int i = 0; i < f.liveCount; ++i) {
        if (f.live[i] == block) {
            f.live[i] = f.live[--f.liveCount];
            break;
        }
    }
    __libc_free(block);
}
#endif
