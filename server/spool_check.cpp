#include "spool_check.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace twserve {

std::optional<std::string> spool_fault() {
    const int fd = kq::support::unnamed_temp_file(kq::support::temp_dir());
    if (fd < 0) return std::string("no temporary file can be made: ") + std::strerror(errno);
    // A byte takes a block: a full file system fails here, not at open.
    const int error = kq::support::write_all(fd, "x");
    ::close(fd);
    if (error) return std::string("a temporary file cannot be written: ") + std::strerror(error);
    return std::nullopt;
}

std::string without_spool_path(std::string message) {
    const std::string dir = kq::support::temp_dir();
    if (dir.size() < 2) return message; // "/" is in every path
    constexpr std::string_view named = "the server's temporary folder";
    for (auto at = message.find(dir); at != std::string::npos; at = message.find(dir, at + named.size()))
        message.replace(at, dir.size(), named);
    return message;
}

} // namespace twserve
