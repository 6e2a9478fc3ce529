#include "markdown_escape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decimal_text.h"

namespace kq::convert::detail {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_control(unsigned char b) { return (b < 0x20 && b != '\t') || b == 0x7F; }

// Bytes that away from the line's edges may need more than a copy: the
// controls, the punctuation always escaped, and & (escaped before a name).
constexpr std::string_view kInlineMarkup = "\\`*_[]<|~&";
using ByteSet = std::array<bool, 256>;
constexpr ByteSet controls_and(std::initializer_list<std::string_view> marks) {
    ByteSet t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = is_control(static_cast<unsigned char>(b));
    for (std::string_view m : marks)
        for (char c : m) t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr ByteSet kMayEscape = controls_and({kInlineMarkup});
// And near the start of a block: its marks and an ordered list's too.
constexpr ByteSet kMayEscapeAtStart = controls_and({kInlineMarkup, "#>-+=.)"});

constexpr std::size_t kBlock = 16;
static_assert(std::endian::native == std::endian::little, "a block's first byte is its lowest");
using Bytes = unsigned char __attribute__((vector_size(kBlock)));

Bytes load(const char* p) {
    Bytes v;
    std::memcpy(&v, p, kBlock);
    return v;
}
Bytes in_range(Bytes v, unsigned char low, unsigned char high) {
    return static_cast<Bytes>(static_cast<Bytes>(v - low) <= static_cast<unsigned char>(high - low));
}
// Bit i for each byte i of the block that is all ones.
[[gnu::always_inline]] inline uint32_t bits_of(Bytes hit) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(hit)));
#else
    // The top bit of each byte of a half gathered into its top byte.
    constexpr uint64_t kGather = 0x0002040810204081;
    uint64_t low, high;
    std::memcpy(&low, &hit, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hit) + 8, 8);
    low = ((low & 0x8080808080808080) * kGather) >> 56;
    high = ((high & 0x8080808080808080) * kGather) >> 56;
    return static_cast<uint32_t>(low | high << 8);
#endif
}
// The bytes of the block at p that may need more than a copy: those of
// kMayEscape, and a few others (^ and }), which are copied as they are.
[[gnu::always_inline]] inline uint32_t may_escape(const char* p) {
    const Bytes v = load(p);
    Bytes hit = static_cast<Bytes>(v < 0x20) & static_cast<Bytes>(v != '\t');
    hit |= in_range(v, '[', '`') | in_range(v, '|', 0x7F);
    hit |= static_cast<Bytes>(v == '&') | static_cast<Bytes>(v == '*') | static_cast<Bytes>(v == '<');
    return bits_of(hit);
}
// And near the start of a block, besides those: its marks and an ordered
// list's (with the comma among them).
[[gnu::always_inline]] inline uint32_t may_escape_at_start(const char* p) {
    const Bytes v = load(p);
    Bytes hit = in_range(v, '+', '.') | in_range(v, '=', '>');
    hit |= static_cast<Bytes>(v == '#') | static_cast<Bytes>(v == ')');
    return bits_of(hit);
}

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
    const auto escape = [&](std::size_t i) {
        out.append(p + copied, i - copied);
        append_at(out, i);
        copied = i + 1;
    };
    if (trail < kBlock) {
        for (std::size_t i = lead; i < trail; ++i)
            if ((i < body ? kMayEscapeAtStart : kMayEscape)[static_cast<unsigned char>(p[i])]) escape(i);
    } else {
        // Blocks from lead on, the last one ending at trail.
        for (std::size_t i = lead; i < trail;) {
            const std::size_t at = std::min(i, trail - kBlock);
            uint32_t hits = may_escape(p + at);
            if (at < body) [[unlikely]]
                hits |= may_escape_at_start(p + at) & ((uint32_t{1} << (body - at)) - 1);
            hits &= ~uint32_t{0} << (i - at);
            for (; hits != 0; hits &= hits - 1) escape(at + static_cast<std::size_t>(std::countr_zero(hits)));
            i = at + kBlock;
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
            append_decimal(out, b);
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
