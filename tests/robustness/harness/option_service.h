// The host option service as a robustness test or fuzz target defines it:
// option 112 answers what the current document's configuration says, or
// fails. One document at a time; not for threaded tests.
#pragma once

#include <cstdint>

namespace kqrobust {

struct OptionControl {
    bool fails = true;
    uint32_t bufferKib = 0;
    uint64_t calls = 0;
};

OptionControl& option_service();

} // namespace kqrobust
