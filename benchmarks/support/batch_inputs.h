// A batch of small generated documents in files, as an archive holds them,
// with the list of their paths for twconv --files-from.
#pragma once

#include <cstdint>
#include <string>

namespace kqbench {

struct BatchInputs {
    std::string list;   // one path a line
    int count = 0;
    uint64_t bytes = 0; // all the documents together
};

// Writes `count` documents of `size` bytes, the default mix with seeds 1 to
// count (twgen --size SIZE --seed N), into folder, and their list.
BatchInputs write_batch(const std::string& folder, int count, uint64_t size);

} // namespace kqbench
