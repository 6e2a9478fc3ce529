// Integers as decimal text, appended without a format string: the numbers
// of HTML styles and JSON fields, written per paragraph and per run.
#pragma once

#include <cstdint>
#include <string>

namespace kq::convert::detail {

inline void append_decimal(std::string& out, int64_t value) {
    char digits[21];
    char* const end = digits + sizeof digits;
    char* p = end;
    uint64_t u = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (value < 0) *--p = '-';
    out.append(p, std::size_t(end - p));
}

} // namespace kq::convert::detail
