// The exit codes of twconv. When several kinds of failure happen in one
// run, the highest code wins.
#pragma once

namespace twconv {

enum ExitCode : int {
    kExitOk = 0,         // every output was written
    kExitInput = 1,      // an input could not be read (missing, unreadable, a directory)
    kExitUsage = 2,      // bad options or arguments; nothing was converted
    kExitOutput = 3,     // an output could not be written
    kExitModule = 4,     // the filter module could not be loaded
};

} // namespace twconv
