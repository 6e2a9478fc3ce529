// Text from outside that is meant to be UTF-8 (a file name, a query
// parameter) but may not be.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::support {

// Length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), or 0 when
// the byte there starts none.
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((b == 0xE0 && at(i + 1) < 0xA0) || (b == 0xED && at(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((b == 0xF0 && at(i + 1) < 0x90) || (b == 0xF4 && at(i + 1) >= 0x90))) return 0;
    return n;
}

// s with each byte that does not belong to a well-formed sequence replaced
// by U+FFFD, as the JSON strings have it.
std::string well_formed_utf8(std::string_view s);

} // namespace kq::support
