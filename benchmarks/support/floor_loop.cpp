#include "floor_loop.h"

#include "host/filter_entry.h"

namespace kqbench {

CharRoutine module_default_routine() {
    // The routine table holds addresses; the module calls them with each
    // routine's own arguments.
    return reinterpret_cast<CharRoutine>(reinterpret_cast<void*>(&SODummy));
}

uint64_t floor_loop(std::string_view bytes, CharRoutine routine, void* user1, void* user2) {
    uint64_t calls = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20) {
            routine(b, user1, user2);
            ++calls;
        }
    }
    return calls;
}

} // namespace kqbench
