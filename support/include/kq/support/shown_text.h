// How the command lines and the server show names and values that come from
// outside (paths, parameters, URLs) in their messages: on one line, with
// control characters escaped, and short enough to read.
#pragma once

#include <string>
#include <string_view>

namespace kq::support {

// `text` with newlines, tabs, other C0 controls and DEL written as \n, \t,
// \xHH, the C1 controls (UTF-8) as \u00HH (a backslash stays as it is); longer than 200 bytes, its middle is
// replaced by "...".
std::string shown(std::string_view text);

// A message line with its control characters escaped (not shortened: the
// names in it are shortened where they are made).
std::string shown_line(std::string_view text);

} // namespace kq::support
