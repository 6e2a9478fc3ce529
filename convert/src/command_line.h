// Command lines as a host sees them: the characters the module passed on for
// a line that begins, after any leading spaces, with two dots.
#pragma once

#include <string_view>

#include "format_sink.h"

namespace kq::convert::detail {

// What a command line is, from its document bytes (leading spaces
// included) and whether the module made a page (special character 4) on it:
//   "..LAYOUT" or "..TWFMT " and a three-byte number field   layout
//   a page made on the line                                   page
//   "..." and anything                                        three-dot
//   "..HEAD" or "..FOOT" (any case), digits, placement        header, footer
//   any other                                                 other
// Sets kind, number and placement; text and align are the caller's.
void classify_command(std::string_view bytes, bool madePage, CommandLine& command);

} // namespace kq::convert::detail
