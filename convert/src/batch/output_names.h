// Where a batch's output folder puts each output.
#pragma once

#include <string>

namespace kq::convert::detail {

// DIR/<input path with its extension replaced>. The input path is taken
// lexically: an absolute path loses its leading "/", each ".." becomes
// "__" (so nothing lands outside DIR), "-" is "stdin".
std::string mirrored_output(const std::string& dir, const std::string& input, const char* extension);
// The same path relative to DIR ("d/e/a.txt").
std::string mirrored_relative(const std::string& input, const char* extension);

} // namespace kq::convert::detail
