// The values of command-line options, one grammar for twconv, twserve and
// twgen: counts, sizes with a binary suffix, and seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kq::support {

// Digits only: no sign, no spaces.
std::optional<uint64_t> parse_count(const std::string& text);
// A count with an optional K, M or G (1024, 1024², 1024³; KiB, MiB, GiB, k,
// B too).
std::optional<uint64_t> parse_size(const std::string& text);
// A decimal number of seconds, rounded up to whole milliseconds as written
// (2.007 is 2007), so that a time above 0 never becomes 0 (no limit).
std::optional<std::chrono::milliseconds> parse_seconds(const std::string& text);

} // namespace kq::support
