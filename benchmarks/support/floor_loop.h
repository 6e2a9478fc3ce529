// The floor: the least work the module's interface imposes on a decoder.
// Every text byte (0x20 and above) of the document in memory becomes one
// indirect call with the byte and the host's two values.
//
// The loop lives in a shared library of its own, libkq_bench_floor.so, as
// the decoder lives in libkq_tw.so: its calls then travel as far as the
// module's do (on some processors a call between the program and a shared
// library, gigabytes apart, costs half as much again as a near one), so the
// floor is neither helped nor hurt by where the routine lives. A separate
// library also keeps the call from being inlined away.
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
