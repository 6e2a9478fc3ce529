// How twconv shows names and values in its messages: on one line, with
// control characters escaped, and short enough to read.
#pragma once

#include <string>
#include <string_view>

#include "kq/support/shown_text.h"

namespace twconv {

using kq::support::shown;
using kq::support::shown_line;

// How messages and records name an input: "stdin" for "-", else shown(path).
inline std::string input_name(const std::string& path) { return path == "-" ? "stdin" : shown(path); }

} // namespace twconv
