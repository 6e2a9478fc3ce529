/*
 * Escapes text for JSON strings from one table of replacements, copying runs of unchanged bytes
 * whole. append_json_escaped() finds the bytes to replace with scan_bytes() and leaves those from
 * 0x80 up unchecked. The lossy functions walk the text themselves and ask sequence_length() about
 * such bytes, putting U+FFFD for each one that fits no sequence.
 */
#include "kq/support/json_text.h"

#include <array>
#include <cstdint>

#include "kq/support/byte_scan.h"

namespace kq::support {

namespace {

// What stands for each byte in a JSON string (size 0: the byte itself):
// '"', '\\' and the controls below 0x20 escaped, the usual ones by letter.
struct Escape {
    uint8_t size;
    char text[7];
};
constexpr std::array<Escape, 256> kEscapes = [] {
    std::array<Escape, 256> t{};
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t c = 0; c < 0x20; ++c)
        t[c] = {6, {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]}};
    auto letter = [&t](unsigned char c, char l) { t[c] = {2, {'\\', l}}; };
    letter('"', '"');
    letter('\\', '\\');
    letter('\n', 'n');
    letter('\t', 't');
    letter('\r', 'r');
    letter('\f', 'f');
    letter('\b', 'b');
    return t;
}();

void escape_byte(std::string& out, char c) {
    const Escape& e = kEscapes[static_cast<unsigned char>(c)];
    if (e.size == 0) out += c;
    else out.append(e.text, e.size);
}

constexpr auto escaped = [](unsigned char c) { return kEscapes[c].size != 0; };

// Must mark the same bytes as escaped(), which scan_bytes() uses for short texts. A byte marked
// here without a table entry would vanish from the output, its replacement being empty.
constexpr auto may_need_escape = [](ByteBlock b) -> ByteMatches {
    return (b < 0x20) | (b == '"') | (b == '\\');
};

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = at(i);
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    // Limits on the second byte: E0 below A0 and F0 below 90 are overlong forms, ED from A0 up
    // encodes a surrogate, and F4 from 90 up lies beyond U+10FFFF.
    if (n == 3 && ((b == 0xE0 && at(i + 1) < 0xA0) || (b == 0xED && at(i + 1) >= 0xA0))) return 0;
    if (n == 4 && ((b == 0xF0 && at(i + 1) < 0x90) || (b == 0xF4 && at(i + 1) >= 0x90))) return 0;
    return n;
}

} // namespace

// Runs of bytes that need no escape are appended whole.
void append_json_escaped(std::string& out, std::string_view s) {
    const char* const p = s.data();
    std::size_t run = 0; // the first byte not yet appended
    scan_bytes(p, s.size(), may_need_escape, escaped, [&](std::size_t i) {
        const Escape& e = kEscapes[static_cast<unsigned char>(p[i])];
        // For a"b the match at 1 appends a, then \", and sets run to 2; the append after the scan
        // adds b.
        out.append(p + run, i - run);
        out.append(e.text, e.size);
        run = i + 1;
    });
    out.append(p + run, s.size() - run);
}

void append_json_escaped_lossy(std::string& out, std::string_view s) {
    std::size_t run = 0, i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 && !escaped(b)) [[likely]] {
            ++i;
            continue;
        }
        const std::size_t n = b < 0x80 ? 1 : sequence_length(s, i);
        if (n > 1) {
            i += n; // well-formed: part of the run
            continue;
        }
        out.append(s.data() + run, i - run);
        // ED A0 80 comes here three times with n at 0 and gives three U+FFFD; n at 1 is an ASCII
        // byte that needs its escape.
        if (n == 0) out += "\uFFFD";
        else escape_byte(out, s[i]);
        run = ++i;
    }
    out.append(s.data() + run, s.size() - run);
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequence_length(s, i);
        if (n == 0) {
            out += "\uFFFD";
            ++i;
        } else {
            out.append(s.data() + i, n);
            i += n;
        }
    }
    return out;
}

std::string json_string(std::string_view s) {
    std::string out = "\"";
    append_json_escaped_lossy(out, s);
    return out + "\"";
}

} // namespace kq::support
