// Failing the C library's malloc for the module's own allocations (the
// stream record and its buffer in VwLocalUp). The test program defines
// malloc and free itself, forwarding to the C library, which takes the
// module's calls too. A sanitizer build keeps its own allocator: there the
// interposer is left out and available() is false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory_host_file.h"

namespace kqrobust {

struct MallocFaults {
    bool armed = false;         // count and fail only while armed
    kqtest::HostFault fault;    // by the number of the malloc while armed
    uint64_t calls = 0;
    size_t lastSize = 0;
    // Blocks handed out while armed and not freed yet.
    static constexpr int kTracked = 8;
    void* live[kTracked] = {};
    int liveCount = 0;

    bool available() const;
    void arm(kqtest::HostFault f);
    void disarm() { armed = false; }
};

MallocFaults& malloc_faults();

} // namespace kqrobust
