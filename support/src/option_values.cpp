#include "kq/support/option_values.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace kq::support {

std::optional<uint64_t> parse_count(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<uint64_t> parse_size(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    std::optional<uint64_t> n = parse_count(text.substr(0, digits));
    if (!n) return std::nullopt;
    static const std::map<std::string, unsigned> shifts{
        {"", 0}, {"B", 0}, {"K", 10}, {"k", 10}, {"KiB", 10}, {"M", 20}, {"MiB", 20}, {"G", 30}, {"GiB", 30}};
    auto it = shifts.find(text.substr(digits));
    if (it == shifts.end() || *n > (UINT64_MAX >> it->second)) return std::nullopt;
    return *n << it->second;
}

namespace {

// The milliseconds of a number of seconds that from_chars took and that is
// 0 to 10^9, rounded up from its decimal digits: as written, where the
// nearest double times 1000 can land above a whole number (2.007).
int64_t milliseconds_up(std::string_view text) {
    if (text.front() == '-') return 0; // -0, the only negative taken
    std::string digits;
    int64_t scale = 3; // the value in milliseconds is digits times 10^scale
    std::size_t i = 0;
    for (bool fraction = false; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            fraction = true;
            continue;
        }
        digits += text[i];
        scale -= fraction;
    }
    if (i < text.size()) {
        bool negative = false;
        if (++i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        int64_t exponent = 0;
        for (; i < text.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
        scale += negative ? -exponent : exponent;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) return 0;
    // What the bounds leave: at most 10^12 milliseconds.
    const std::size_t dropped = scale < 0 ? std::size_t(-scale) : 0;
    const std::size_t kept = digits.size() > dropped ? digits.size() - dropped : 0;
    int64_t ms = 0;
    for (std::size_t d = 0; d < kept; ++d) ms = ms * 10 + (digits[d] - '0');
    for (; scale > 0; --scale) ms *= 10;
    return ms + (digits.find_first_not_of('0', kept) != std::string::npos);
}

} // namespace

std::optional<std::chrono::milliseconds> parse_seconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, seconds);
    if (ec != std::errc() || at != end || text.empty() || !std::isfinite(seconds) || seconds < 0
        || seconds > 1e9)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds_up(text));
}

} // namespace kq::support
