#include "json_text.h"

#include <fmt/format.h>

namespace kq::convert::detail {

namespace {

void escape_byte(std::string& out, char c) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\f': out += "\\f"; break;
    case '\b': out += "\\b"; break;
    default:
        if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{:04x}", int(c));
        else out += c;
    }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = at(i);
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((b == 0xE0 && at(i + 1) < 0xA0) || (b == 0xED && at(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((b == 0xF0 && at(i + 1) < 0x90) || (b == 0xF4 && at(i + 1) >= 0x90))) return 0;
    return n;
}

} // namespace

void append_json_escaped(std::string& out, std::string_view s) {
    for (char c : s) escape_byte(out, c);
}

void append_json_escaped_lossy(std::string& out, std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequence_length(s, i);
        if (n == 0) {
            out += "\uFFFD";
            ++i;
        } else if (n == 1) {
            escape_byte(out, s[i++]);
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
}

std::string json_string(std::string_view s) {
    std::string out = "\"";
    append_json_escaped_lossy(out, s);
    return out + "\"";
}

} // namespace kq::convert::detail
