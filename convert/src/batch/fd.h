// A descriptor that closes itself, and reading a whole file back.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace kq::convert::detail {

// An open descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Hands the whole content of fd, from its start, to `chunk` piece by piece.
// Throws std::system_error naming `name` when reading fails.
template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk);

template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk) {
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), name);
        if (n == 0) return;
        chunk(std::string_view(buffer, std::size_t(n)));
        at += n;
    }
}

} // namespace kq::convert::detail
