// Converting a batch of inputs: in input order on standard output or -o, or
// each into its own file under --output-dir, on worker threads.
#pragma once

#include "options.h"

namespace twconv {

// Loads the module, converts every input (those of the command line, then
// those of --files-from as it is read) and returns the exit code.
int run_batch(const Options& options);

// Output held in memory per input before it goes to a temporary file, and
// the most the temporary files of a batch hold at once; past that a worker
// waits for its turn to write straight to the destination.
inline constexpr std::size_t kMemoryPerOutput = 256 * 1024;
inline constexpr uint64_t kTempBudget = 64ull << 20;

} // namespace twconv
