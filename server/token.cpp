/*
 * Reads a bearer token from the first line of a file and checks Authorization header values
 * against it. TokenFile holds the current token under a mutex, so that a reload can replace it
 * while other threads are matching. The scheme name is compared without regard to case, the token
 * itself byte for byte.
 */
#include "token.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace twserve {

namespace {

// Enough for any token's line; the rest of a larger file is not read.
constexpr std::size_t kFirstLineMax = 64 * 1024;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Compares every byte of the longer one: the time depends on the lengths only.
bool constant_time_equal(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Unequal lengths start as a difference, since the zero padding below would otherwise make "a"
    // equal to "a" followed by a NUL. volatile keeps the compiler from ending the loop early.
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff = static_cast<unsigned char>(diff | (x ^ y));
    }
    return diff == 0;
}

// Setting bit 0x20 folds ASCII letters to lower case: 'B' (0x42) becomes 'b' (0x62).
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    return true;
}

} // namespace

std::optional<std::string> read_token_file(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    ssize_t n = 0;
    if (fd >= 0) {
        char buffer[4096];
        while (text.find('\n') == std::string::npos && text.size() < kFirstLineMax &&
               (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd < 0 || n < 0) { // a folder opens, and fails to read
        error = "cannot read the token file " + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    std::string_view token(text);
    // Without a line end, find gives npos and the whole text is the line. A blank first line is an
    // error even when a token follows further down.
    token = token.substr(0, token.find('\n'));
    while (!token.empty() && blank(token.front())) token.remove_prefix(1);
    while (!token.empty() && blank(token.back())) token.remove_suffix(1);
    if (token.empty()) {
        error = "the token file " + path + " has no token on its first line";
        return std::nullopt;
    }
    return std::string(token);
}

bool bearer_matches(std::string_view authorization, std::string_view token) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() < scheme.size() || !iequal(authorization.substr(0, scheme.size()), scheme))
        return false;
    std::string_view given = authorization.substr(scheme.size());
    while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
    while (!given.empty() && given.back() == ' ') given.remove_suffix(1);
    return constant_time_equal(given, token);
}

bool TokenFile::load(std::string& error) {
    auto token = read_token_file(path_, error);
    if (!token) return false;
    // Taken only after the file has been read, so slow file access does not block matches().
    std::lock_guard lock(mutex_);
    token_ = std::move(*token);
    return true;
}

bool TokenFile::matches(std::string_view authorization) const {
    // Held through the comparison, because bearer_matches sees token_ through a view that load()
    // could invalidate.
    std::lock_guard lock(mutex_);
    return bearer_matches(authorization, token_);
}

} // namespace twserve
