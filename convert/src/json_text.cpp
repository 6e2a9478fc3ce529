#include "json_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The bytes a JSON string cannot hold as themselves: '"', '\\' and the
// controls below 0x20.
constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[std::size_t(c)] = true;
    t['"'] = t['\\'] = true;
    return t;
}();

bool escaped(char c) { return kEscaped[static_cast<unsigned char>(c)]; }

// False only when none of the eight bytes at p needs an escape: no byte
// below 0x20, none equal to '"' or '\\'.
bool may_need_escape(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    auto below = [](uint64_t v, uint64_t n) { return (v - kOnes * n) & ~v & kHigh; };
    return (below(w, 0x20) | below(w ^ (kOnes * '"'), 1) | below(w ^ (kOnes * '\\'), 1)) != 0;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = at(i);
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 would pass U+10FFFF.
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    // Refuses overlong forms after 0xE0 and the surrogates U+D800 to U+DFFF after 0xED.
    if (n == 3 && ((b == 0xE0 && at(i + 1) < 0xA0) || (b == 0xED && at(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((b == 0xF0 && at(i + 1) < 0x90) || (b == 0xF4 && at(i + 1) >= 0x90))) return 0;
    return n;
}

} // namespace

// Runs of bytes that need no escape are appended whole; they are found
// eight bytes at a time.
void append_json_escaped(std::string& out, std::string_view s) {
    std::size_t run = 0, i = 0;
    while (i < s.size()) {
        if (i + 8 <= s.size() && !may_need_escape(s.data() + i)) {
            i += 8;
            continue;
        }
        for (const std::size_t end = std::min(i + 8, s.size()); i < end; ++i) {
            if (!escaped(s[i])) continue;
            out.append(s.data() + run, i - run);
            escape_byte(out, s[i]);
            run = i + 1;
        }
    }
    out.append(s.data() + run, s.size() - run);
}

void append_json_escaped_lossy(std::string& out, std::string_view s) {
    std::size_t run = 0, i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 && !escaped(s[i])) [[likely]] {
            ++i;
            continue;
        }
        const std::size_t n = b < 0x80 ? 1 : sequence_length(s, i);
        if (n > 1) {
            i += n; // well-formed: part of the run
            continue;
        }
        out.append(s.data() + run, i - run);
        if (n == 0) out += "\uFFFD";
        else escape_byte(out, s[i]);
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
}

std::string json_string(std::string_view s) {
    std::string out = "\"";
    append_json_escaped_lossy(out, s);
    return out + "\"";
}

} // namespace kq::convert::detail
