// Converting a list of inputs: in input order on standard output or -o, or
// each into its own file under --output-dir, on worker threads.
#pragma once

#include <string>
#include <vector>

#include "library.h"
#include "options.h"

namespace twconv {

// Loads the module, converts every input and returns the exit code.
int run_batch(const Options& options, std::vector<std::string> inputs, const CodePage& codepage);

// The paths in a --files-from list ("-": standard input), one a line or,
// with `nul`, each ended by a NUL byte; empty entries are skipped. Throws
// std::system_error naming the list.
std::vector<std::string> read_path_list(const std::string& path, bool nul);

} // namespace twconv
