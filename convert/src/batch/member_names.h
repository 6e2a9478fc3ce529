// An archive member's name is data: made into a path below the archive's
// own only when it is safe.
#pragma once

#include <optional>
#include <string>

namespace kq::convert::detail {

// The name with empty and "." parts dropped ("d//./x.tw" is "d/x.tw"), or
// nothing when it cannot be a path below the archive's: absolute, with a
// ".." part, or no name at all.
std::optional<std::string> safe_member_name(const std::string& name);

} // namespace kq::convert::detail
