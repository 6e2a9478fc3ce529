#include "fd_output.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace kq::convert::detail {

namespace {

// Writes with `put` (a write or a send of what is left) until all is
// written or it fails.
template <typename Put>
int put_all(std::string_view data, std::size_t& written, Put put) {
    written = 0;
    while (written < data.size()) {
        const ssize_t n = put(data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int write_fd(int fd, std::string_view data, std::size_t& written) {
    return put_all(data, written, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); });
}

// SIGPIPE is blocked on this thread around the write; a SIGPIPE the write
// raised is then pending, and is taken back before the caller's mask
// returns. One already pending (the caller's own) is left as it is.
int write_pipe(int fd, std::string_view data, std::size_t& written) {
    sigset_t pipeSignal, callerMask, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &callerMask);
    const bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const int error = write_fd(fd, data, written);
    if (error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    return error;
}

} // namespace

FdKind fd_kind(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FdKind::Other; // the write says what is wrong
    if (S_ISSOCK(st.st_mode)) return FdKind::Socket;
    return S_ISFIFO(st.st_mode) ? FdKind::Pipe : FdKind::Other;
}

int write_without_sigpipe(int fd, FdKind kind, std::string_view data, std::size_t& written) {
    switch (kind) {
    case FdKind::Socket:
        return put_all(data, written,
                       [fd](const char* p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
    case FdKind::Pipe: return write_pipe(fd, data, written);
    case FdKind::Other: break;
    }
    return write_fd(fd, data, written);
}

} // namespace kq::convert::detail
