// The text of an errno value, as the batch's messages end.
#pragma once

#include <string>
#include <system_error>

namespace kq::convert::detail {

inline std::string error_text(int err) { return std::generic_category().message(err); }

} // namespace kq::convert::detail
