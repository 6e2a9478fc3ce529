// Output routines that count what the module sends, the least a host that
// looks at every call can do. Each document has its own Counts (user1).
#pragma once

#include <cstdint>

#include "host/filter_entry.h"

namespace kqbench {

struct alignas(64) Counts {
    uint64_t chars = 0;
    uint64_t checksum = 0; // sum of the characters, so no call can be skipped unseen
    uint64_t specials = 0;
    uint64_t breaks = 0;
    uint64_t other = 0; // tab stops, type sizes, spacing, formats
};

// SoPutChar as a host would install it: counts the character into user1.
int32_t count_char(uint16_t ch, void* user1, void* user2);

// Installs all eight counting routines and user1 = counts on proc.
void install_counting_routines(TwProc* proc, Counts* counts);

} // namespace kqbench
