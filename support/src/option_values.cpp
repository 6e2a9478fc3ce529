#include "kq/support/option_values.h"

#include <charconv>
#include <cmath>
#include <map>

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

std::optional<std::chrono::milliseconds> parse_seconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, seconds);
    if (ec != std::errc() || at != end || text.empty() || !std::isfinite(seconds) || seconds < 0
        || seconds > 1e9)
        return std::nullopt;
    return std::chrono::milliseconds(int64_t(std::ceil(seconds * 1000)));
}

} // namespace kq::support
