// How a batch's messages call its inputs and files: on one line, shortened.
#pragma once

#include <string>

#include "kq/support/shown_text.h"

namespace kq::convert::detail {

using kq::support::shown;

// "stdin" for "-", else the path shown.
inline std::string input_label(const std::string& path) { return path == "-" ? "stdin" : shown(path); }

} // namespace kq::convert::detail
