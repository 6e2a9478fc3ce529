/*
 * Reads digits, then one suffix letter as a shift, then an optional "B" or "iB"; anything else
 * gives nullopt, even "10B", which lacks the letter.
 */
#include "twgen/size_text.h"

#include <charconv>

namespace twgen {

std::optional<uint64_t> parse_size(std::string_view text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end == text.data()) return std::nullopt;
    std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
    int shift = 0;
    if (!suffix.empty()) {
        switch (suffix[0]) {
        case 'K': case 'k': shift = 10; break;
        case 'M': shift = 20; break;
        case 'G': shift = 30; break;
        case 'T': shift = 40; break;
        default: return std::nullopt;
        }
        suffix.remove_prefix(1);
        if (suffix != "" && suffix != "B" && suffix != "iB") return std::nullopt;
    }
    // Refuses a shift that would lose high bits: 16777215T still fits, while 16777216T would be
    // 2^64.
    if (shift > 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

} // namespace twgen
