// Sizes on the command line: a whole number of bytes with an optional
// binary suffix, K, M, G or T, optionally followed by "iB" or "B"
// ("4096", "64K", "10MiB", "2G").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace twgen {

std::optional<uint64_t> parse_size(std::string_view text);

} // namespace twgen
