// A host memory service for tests, defined in the test program itself so
// that it takes precedence over libkq_host.so: it hands out dirty memory
// (filled with 0xA5) and can fail the n-th allocation or lock.
#pragma once

#include <cstdint>
#include <string>

#include "memory_host_file.h"

namespace kqtest {

struct MemoryServiceControl {
    HostFault allocFault;
    HostFault lockFault;
    uint64_t allocCalls = 0;
    uint64_t lockCalls = 0;
    uint64_t unlockCalls = 0;
    uint64_t freeCalls = 0;
    uint64_t live = 0; // handles allocated and not freed
    uint32_t lastAllocSize = 0; // size asked by the last SYSNativeAlloc
    void* lastHandle = nullptr; // handle of the last successful SYSNativeAlloc
    void* lastUnlocked = nullptr;
    void* lastFreed = nullptr;
    std::string log;            // one letter per call in order: A alloc, L lock, U unlock, F free

    void reset() { *this = MemoryServiceControl{}; }
};

MemoryServiceControl& memory_service();

} // namespace kqtest
