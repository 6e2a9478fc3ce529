// The bearer token of --token-file, and its check on a request.
#ifndef TWSERVE_TOKEN_H
#define TWSERVE_TOKEN_H

#include <optional>
#include <string>
#include <string_view>

namespace twserve {

// The token is the file's first line (without its line end); error says why
// there is none (unreadable, empty).
std::optional<std::string> read_token_file(const std::string& path, std::string& error);

// Whether an Authorization header value is "Bearer <token>". Takes the same
// time whatever the header holds, up to its length.
bool bearer_matches(std::string_view authorization, std::string_view token);

} // namespace twserve

#endif
