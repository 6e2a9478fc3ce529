#include "markdown_escape.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kq::convert::detail {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_control(unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F; }

using ByteSet = std::array<bool, 256>;
constexpr ByteSet byte_set(std::string_view bytes, bool controls) {
    ByteSet t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = controls && is_control(static_cast<unsigned char>(b));
    for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
    return t;
}
// Bytes that away from the line's edges may need more than a copy: the
// controls, the punctuation always escaped, and & (escaped before a name).
constexpr std::string_view kInlineMarkup = "\\`*_[]<|~&";
constexpr ByteSet kMayEscape = byte_set(kInlineMarkup, true);
// And near the start of a block: its marks and an ordered list's.
constexpr ByteSet kMayEscapeAtStart = [] {
    ByteSet t = kMayEscape;
    for (char c : std::string_view("#>-+=.)")) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// False only when none of the 16 bytes at p is in kMayEscape.
bool may_escape(const char* p) {
    using Bytes = unsigned char __attribute__((vector_size(16)));
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    // Each set byte of `hit` is a byte to look at; a tab is looked at too.
    Bytes hit = static_cast<Bytes>(v < 0x20) | static_cast<Bytes>(v == 0x7F);
    for (char c : kInlineMarkup) hit |= static_cast<Bytes>(v == static_cast<unsigned char>(c));
    uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
constexpr std::size_t kBlock = 16;

// The longest run of digits that can be an ordered list's number, and its
// '.' or ')'.
constexpr std::size_t kListNumberEnd = 10;

} // namespace

MarkdownEscaper::MarkdownEscaper(std::string_view line, bool blockStart)
    : line_(line), blockStart_(blockStart) {
    lead_ = 0;
    while (lead_ < line.size() && is_blank(line[lead_])) ++lead_;
    trail_ = line.size();
    while (trail_ > lead_ && is_blank(line[trail_ - 1])) --trail_;
}

void MarkdownEscaper::append(std::string& out, std::size_t begin, std::size_t end) const {
    const std::size_t lead = std::clamp(lead_, begin, end);
    const std::size_t trail = std::clamp(trail_, lead, end);
    const std::size_t body = std::clamp(blockStart_ ? kListNumberEnd : std::size_t{0}, lead, trail);
    for (std::size_t i = begin; i < lead; ++i) append_at(out, i);
    const char* p = line_.data();
    std::size_t copied = lead;
    for (std::size_t i = lead; i < body; ++i) {
        if (!kMayEscapeAtStart[static_cast<unsigned char>(p[i])]) continue;
        out.append(p + copied, i - copied);
        append_at(out, i);
        copied = i + 1;
    }
    for (std::size_t i = body; i < trail;) {
        if (i + kBlock <= trail && !may_escape(p + i)) {
            i += kBlock;
            continue;
        }
        for (const std::size_t stop = std::min(i + kBlock, trail); i < stop; ++i) {
            if (!kMayEscape[static_cast<unsigned char>(p[i])]) [[likely]]
                continue;
            out.append(p + copied, i - copied);
            append_at(out, i);
            copied = i + 1;
        }
    }
    out.append(p + copied, trail - copied);
    for (std::size_t i = trail; i < end; ++i) append_at(out, i);
}

void MarkdownEscaper::append_at(std::string& out, std::size_t i) const {
    const char c = line_[i];
    if (i < lead_ || i >= trail_) {
        // Only the outermost need be references: a reader keeps the spaces
        // between a reference and the text.
        if (i == 0 || i + 1 == line_.size()) out += c == ' ' ? "&#32;" : "&#9;";
        else out += c;
        return;
    }
    const unsigned char b = static_cast<unsigned char>(c);
    if (is_control(b)) {
        if (b == 0) {
            out += "\uFFFD"; // a reference to 0 is not a character
        } else {
            out += "&#";
            if (b >= 100) out += static_cast<char>('0' + b / 100);
            if (b >= 10) out += static_cast<char>('0' + b / 10 % 10);
            out += static_cast<char>('0' + b % 10);
            out += ';';
        }
        return;
    }
    bool escape = false;
    switch (c) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '|': case '~':
        escape = true;
        break;
    case '&': escape = i + 1 < line_.size() && (is_alnum(line_[i + 1]) || line_[i + 1] == '#'); break;
    case '#': case '>': case '-': case '+': case '=': escape = blockStart_ && i == 0; break;
    case '.': case ')': escape = list_number_end(i); break;
    default: break;
    }
    if (escape) out += '\\';
    out += c;
}

// Whether the digits that begin the line, then the character at i and a
// blank or the end, could be read as an ordered list's number.
bool MarkdownEscaper::list_number_end(std::size_t i) const {
    if (!blockStart_ || i == 0 || i >= kListNumberEnd) return false;
    if (i + 1 < line_.size() && !is_blank(line_[i + 1])) return false;
    return std::all_of(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(i), is_digit);
}

} // namespace kq::convert::detail
