/*
 * Gives an input as a file that can be read at any position, together with its length in bytes.
 * open_input looks at the kind of file behind the descriptor and either hands that descriptor on
 * or has spool drain it into a copy. Failures leave through fail as std::system_error.
 */
#include "input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files.h"

namespace twconv {

namespace {

[[noreturn]] void fail(int err, const std::string& name) {
    throw std::system_error(err, std::generic_category(), name);
}

// Copies a stream to its end into an unnamed temporary file.
OpenedInput spool(int fd, const std::string& name) {
    Fd temp;
    try {
        temp = unnamed_temp_file();
    } catch (const std::system_error& e) {
        fail(e.code().value(), name + ": cannot keep a copy in " + e.what());
    }
    uint64_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, name);
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(temp.get(), buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write that returns 0 sets no errno, so EIO stands in for it and the loop cannot
            // spin.
            if (w <= 0) fail(w < 0 ? errno : EIO, name + ": cannot keep a copy");
            done += w;
        }
        total += uint64_t(n);
    }
    return {std::make_unique<kq::FdFile>(temp.release(), true), total};
}

} // namespace

OpenedInput open_input(const std::string& path) {
    const std::string name = display_name(path);
    // The duplicate can be closed later while standard input itself stays open.
    Fd fd(path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(errno, name);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail(errno, name);
    if (S_ISDIR(st.st_mode)) fail(EISDIR, name);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        // st_size does not give the length of a block device, so the end is sought instead.
        off_t size = S_ISREG(st.st_mode) ? st.st_size : ::lseek(fd.get(), 0, SEEK_END);
        if (size < 0) fail(errno, name);
        return {std::make_unique<kq::FdFile>(fd.release(), true), uint64_t(size)};
    }
    return spool(fd.get(), name);
}

} // namespace twconv
