#include "kq/support/shown_text.h"

#include <fmt/format.h>

namespace kq::support {

namespace {

constexpr std::size_t kLongest = 200;
constexpr std::size_t kKept = (kLongest - 3) / 2;

// A C1 control (U+0080 to U+009F, bytes C2 80 to C2 9F) is a control to a
// terminal as a C0 one is: escaped as \u0085.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) out += fmt::format("\\x{:02x}", c);
        else if (c != 0xC2 || next < 0x80 || next > 0x9F) out += text[i];
        else {
            out += fmt::format("\\u{:04x}", next);
            ++i; // the control's second byte
        }
    }
}

// Where a cut at or before `at` leaves no UTF-8 sequence split.
std::size_t char_start(std::string_view text, std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

} // namespace

std::string shown_line(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

std::string shown(std::string_view text) {
    std::string out;
    if (text.size() <= kLongest) {
        append_escaped(out, text);
        return out;
    }
    append_escaped(out, text.substr(0, char_start(text, kKept)));
    out += "...";
    append_escaped(out, text.substr(char_start(text, text.size() - kKept)));
    return out;
}

} // namespace kq::support
