// The bearer token of --token-file, and its check on a request.
#ifndef TWSERVE_TOKEN_H
#define TWSERVE_TOKEN_H

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace twserve {

// The token is the file's first line without the blanks at either end
// (spaces, tabs, its line end); error says why there is none (unreadable,
// a folder, empty).
std::optional<std::string> read_token_file(const std::string& path, std::string& error);

// Whether an Authorization header value is "Bearer <token>". Takes the same
// time whatever the header holds, up to its length.
bool bearer_matches(std::string_view authorization, std::string_view token);

// The token file, read at the start and again on SIGHUP: requests are
// checked against the token read last.
class TokenFile {
public:
    explicit TokenFile(std::string path) : path_(std::move(path)) {}

    // Reads the file; when it has no token, the one read before stays.
    bool load(std::string& error);
    bool matches(std::string_view authorization) const;

private:
    const std::string path_;
    mutable std::mutex mutex_;
    std::string token_;
};

} // namespace twserve

#endif
