// Reading a file from its start whatever its descriptor's offset, a piece
// at a time.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace kq::support {

// Hands the whole content of fd, from its start, to `chunk` piece by piece.
// Throws std::system_error naming `name` when reading fails.
template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk) {
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), name);
        if (n == 0) return;
        chunk(std::string_view(buffer, std::size_t(n)));
        at += n;
    }
}

} // namespace kq::support
