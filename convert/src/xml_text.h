// Text and attribute values in HTML and in the office formats' XML parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::convert::detail {

// Appends UTF-8 `s` escaped for XML character data or a quoted attribute
// value: &, <, > and " as entities; the C0 controls but tab and line feed,
// DEL and the C1 controls as U+FFFD, which XML cannot carry or a word
// processor would not show (as html does).
void append_xml_escaped(std::string& out, std::string_view s);

// Twips as points, exactly: at most two decimals, no trailing zeros, with
// the unit ("72pt", "0.05pt").
void append_points(std::string& out, int64_t twips);

} // namespace kq::convert::detail
