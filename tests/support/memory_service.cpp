/*
 * Serves the four memory entry points from malloc, logging and counting each call in one static
 * control object, through which tests also arm faults. A handle is the address of a Block header,
 * and locking it yields the bytes behind that header.
 */
#include "memory_service.h"

#include <cstdlib>
#include <cstring>

#include "host/host_services.h"

namespace kqtest {

MemoryServiceControl& memory_service() {
    static MemoryServiceControl control;
    return control;
}

} // namespace kqtest

namespace {

struct Block {
    uint32_t size;
    uint32_t locks;
    // The alignment pads the 8 header bytes to 16, so the data starts at offset 16.
    alignas(16) unsigned char bytes[];
};

} // namespace

extern "C" {

void* SYSNativeAlloc(uint32_t size) {
    auto& c = kqtest::memory_service();
    c.log += 'A';
    c.lastAllocSize = size;
    if (c.allocFault.fires(++c.allocCalls)) return nullptr;
    Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (b == nullptr) return nullptr;
    b->size = size;
    b->locks = 0;
    std::memset(b->bytes, 0xA5, size);
    ++c.live;
    c.lastHandle = b;
    return b;
}

void* SYSNativeLock(void* handle) {
    auto& c = kqtest::memory_service();
    c.log += 'L';
    // A failed lock is logged and counted but leaves the block's lock count unchanged.
    if (c.lockFault.fires(++c.lockCalls)) return nullptr;
    Block* b = static_cast<Block*>(handle);
    ++b->locks;
    return b->bytes;
}

void SYSNativeUnlock(void* handle) {
    auto& c = kqtest::memory_service();
    c.log += 'U';
    c.lastUnlocked = handle;
    ++c.unlockCalls;
    --static_cast<Block*>(handle)->locks;
}

void SYSNativeFree(void* handle) {
    auto& c = kqtest::memory_service();
    c.log += 'F';
    c.lastFreed = handle;
    ++c.freeCalls;
    --c.live;
    std::free(handle);
}

} // extern "C"
