// Opening an input: a path or "-" for standard input. What cannot be
// positioned (a pipe, a terminal, a socket) is first copied into an unnamed
// temporary file, since the module seeks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kq/input_file.h"

namespace twconv {

struct OpenedInput {
    std::unique_ptr<kq::FdFile> file;
    uint64_t size = 0; // bytes
};

// Throws std::system_error whose text begins with the input's name.
OpenedInput open_input(const std::string& path);

// How messages and records name an input.
inline std::string display_name(const std::string& path) { return path == "-" ? "stdin" : path; }

} // namespace twconv
