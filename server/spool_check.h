// Whether the temporary folder takes files: bodies past --spool-above and
// large conversions are spooled there, and fail with a 500 when it does not.
#ifndef TWSERVE_SPOOL_CHECK_H
#define TWSERVE_SPOOL_CHECK_H

#include <optional>
#include <string>

namespace twserve {

// Makes and writes an unnamed temporary file there; why it cannot, if not.
std::optional<std::string> spool_fault();

// The message with the temporary folder's path named for what it is, not
// shown: an error the server sends names no path of the server's own.
std::string without_spool_path(std::string message);

} // namespace twserve

#endif
