// Output routines that record every call as the raw trace's line of it
// (trace_line.h), e.g. "char 65", "tabstop 4 44 0 5760", "break 1 0".
// The trampolines check that user1 and user2 come back as installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/filter_entry.h"

namespace kqtest {

struct TwModule;

struct Recorder {
    std::vector<std::string> calls;
    // Answer to SoPutBreak: given the kind and the 1-based number of the
    // break among all breaks so far. Default: never stop.
    std::function<int32_t(int32_t kind, int breakNumber)> breakAnswer;
    int breaks = 0;
    int userMismatches = 0; // calls whose user1/user2 were not the installed values

    void* user2Tag() { return &userMismatches; }

    // Installs all eight routines on proc (after VwLocalUp) and the user values.
    void install(const TwModule& m, TwProc* proc);
    // Stops at the break numbers given (1-based), goes on at all others.
    void stop_at(std::vector<int> breakNumbers);
    void stop_at_every_break();
};

std::string join(const std::vector<std::string>& lines);

} // namespace kqtest
