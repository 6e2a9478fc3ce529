// The floor: the least work the module's interface imposes on a decoder.
// Every text byte (0x20 and above) of the document in memory becomes one
// indirect call with the byte and the host's two values. Kept in its own
// file so that the call cannot be inlined away.
#pragma once

#include <cstdint>
#include <string_view>

namespace kqbench {

using CharRoutine = int32_t (*)(uint16_t ch, void* user1, void* user2);

// SODummy, the module's default routine, called as the module calls it for
// a character.
CharRoutine module_default_routine();

// Returns the number of calls made.
uint64_t floor_loop(std::string_view bytes, CharRoutine routine, void* user1, void* user2);

} // namespace kqbench
