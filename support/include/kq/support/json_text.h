// Text inside JSON strings.
#pragma once

#include <string>
#include <string_view>

namespace kq::support {

// Appends s escaped for a JSON string (without the quotes). s is UTF-8.
void append_json_escaped(std::string& out, std::string_view s);

// The same for text that may not be UTF-8 (a file name): each byte that does
// not belong to a well-formed sequence becomes U+FFFD.
void append_json_escaped_lossy(std::string& out, std::string_view s);

// Text that may not be UTF-8 (a file name) as UTF-8: each byte that does
// not belong to a well-formed sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view s);

// "s" as a JSON string literal, lossy.
std::string json_string(std::string_view s);

} // namespace kq::support
