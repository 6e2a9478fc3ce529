// Converting a batch of inputs through the library's Batch: in input order
// on standard output or -o, or each into its own file under --output-dir.
#pragma once

#include "options.h"

namespace twconv {

// Converts every input (those of the command line, then those of
// --files-from as it is read), says what failed, and returns the exit code.
int run_batch(const Options& options);

} // namespace twconv
