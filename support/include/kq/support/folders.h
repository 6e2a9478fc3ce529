// A path's folder and last part, and folders opened to make files in.
#pragma once

#include <string>

#include "kq/support/fd.h"

namespace kq::support {

// The folder of a path ("." without one) and its last part.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);
// The folder at `path`, open for *at() calls; -1 with errno set.
Fd open_folder(const std::string& path);

} // namespace kq::support
