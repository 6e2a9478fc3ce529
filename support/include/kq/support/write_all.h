// Writing a whole buffer to a descriptor, as every writer of the library,
// twconv, the server and twgen does.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kq::support {

// Writes all of `data`, again after an interruption or a short write: 0, or
// the errno of the failure (EIO for a write that took nothing).
inline int write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace kq::support
