/*
 * Loads a bearer token from a file and checks Authorization header values against it.
 * read_token_file gives either a non-empty token or an error text, and bearer_matches strips the
 * scheme and the spaces around the credential before constant_time_equal decides.
 */
#include "token.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace twserve {

std::optional<std::string> read_token_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the token file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string token;
    std::getline(in, token);
    // getline removes only the newline, so the carriage return of a CRLF file is dropped here
    // along with trailing blanks.
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    if (token.empty()) {
        error = "the token file " + path + " has no token on its first line";
        return std::nullopt;
    }
    return token;
}

namespace {

// Compares every byte of the longer one: the time depends on the lengths only.
bool constant_time_equal(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Starting at 1 for unequal lengths keeps the zero padding from making a shorter value equal.
    // volatile keeps the compiler from leaving the loop at the first difference.
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff = static_cast<unsigned char>(diff | (x ^ y));
    }
    return diff == 0;
}

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Setting bit 0x20 folds ASCII case: 'B' (0x42) becomes 'b' (0x62).
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

} // namespace

bool bearer_matches(std::string_view authorization, std::string_view token) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() < scheme.size() || !iequal(authorization.substr(0, scheme.size()), scheme))
        return false;
    std::string_view given = authorization.substr(scheme.size());
    while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
    while (!given.empty() && given.back() == ' ') given.remove_suffix(1);
    return constant_time_equal(given, token);
}

} // namespace twserve
