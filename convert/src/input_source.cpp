#include "input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "kq/support/fd.h"
#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace kq::convert::detail {

namespace {

using kq::support::Fd;

[[noreturn]] void fail(const std::string& name, int err) {
    throw InputFailure(Status::InputError, name + ": " + std::strerror(err));
}

// The limit an input of `size` bytes (or, for a copy, at least that many)
// breaks, if any: the caller's limit where it is below the format's.
void check_size(uint64_t size, uint64_t maxBytes, const std::string& name) {
    if (maxBytes < kFormatMaxBytes && size > maxBytes)
        throw InputFailure(Status::InputTooLarge,
                           name + ": larger than the input limit of " + std::to_string(maxBytes)
                               + " bytes");
    if (size >= kFormatMaxBytes)
        throw InputFailure(Status::FormatTooLarge, name + ": too large for the format (4 GiB)");
}

// The most a copy may take of the space free in dir: nine tenths, so that a
// copy never fills the file system.
uint64_t spool_room(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) return UINT64_MAX;
    return uint64_t(vfs.f_bavail) * vfs.f_frsize / 10 * 9;
}

// Copies a stream into an unnamed temporary file, up to the limit.
OpenedInput spool(int fd, const std::string& name, uint64_t maxBytes) {
    const std::string dir = kq::support::temp_dir();
    Fd temp(kq::support::unnamed_temp_file(dir));
    if (temp.get() < 0)
        throw InputFailure(Status::InputError, name + ": cannot keep a copy in " + dir + ": " + std::strerror(errno));
    // One byte more than may be taken shows that the input is over it.
    const uint64_t cap = std::min(maxBytes, kFormatMaxBytes - 1);
    const uint64_t room = spool_room(dir);
    uint64_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        std::size_t want = sizeof buffer;
        if (cap + 1 - total < want) want = std::size_t(cap + 1 - total);
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(name, errno);
        if (n == 0) break;
        total += uint64_t(n);
        check_size(total, maxBytes, name);
        if (total > room)
            throw InputFailure(Status::InputError,
                               name + ": cannot keep a copy in " + dir + ": not enough free space");
        if (const int err = kq::support::write_all(temp.get(), std::string_view(buffer, std::size_t(n))))
            throw InputFailure(Status::InputError,
                               name + ": cannot keep a copy in " + dir + ": " + std::strerror(err));
    }
    return {std::make_unique<kq::FdFile>(temp.release(), true), total};
}

// A descriptor that can be positioned is read in place; another is copied.
// `owner`, when given, holds fd and hands it to the file.
OpenedInput open_descriptor(int fd, Fd* owner, const std::string& name, uint64_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(name, errno);
    if (S_ISDIR(st.st_mode)) fail(name, EISDIR);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        off_t size = S_ISREG(st.st_mode) ? st.st_size : ::lseek(fd, 0, SEEK_END);
        if (size < 0) fail(name, errno);
        check_size(uint64_t(size), maxBytes, name);
        if (owner != nullptr) owner->release();
        return {std::make_unique<kq::FdFile>(fd, owner != nullptr), uint64_t(size),
                S_ISREG(st.st_mode) ? fd : -1};
    }
    return spool(fd, name, maxBytes);
}

} // namespace

std::string input_name(const Input& input) {
    if (!input.name.empty()) return input.name;
    switch (input.kind) {
    case Input::Kind::Fd: return "fd " + std::to_string(input.descriptor);
    case Input::Kind::Bytes: return "memory";
    case Input::Kind::Path: break;
    }
    return input.pathName == "-" ? "stdin" : input.pathName;
}

OpenedInput open_input(const Input& input, const std::string& name, uint64_t maxBytes) {
    switch (input.kind) {
    case Input::Kind::Bytes:
        check_size(input.size, maxBytes, name);
        return {std::make_unique<kq::MemoryFile>(input.data, input.size), input.size};
    case Input::Kind::Fd: return open_descriptor(input.descriptor, nullptr, name, maxBytes);
    case Input::Kind::Path: break;
    }
    const bool stdinput = input.pathName == "-";
    Fd fd(stdinput ? ::dup(STDIN_FILENO) : ::open(input.pathName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(name, errno);
    return open_descriptor(fd.get(), &fd, name, maxBytes);
}

void check_unchanged(const OpenedInput& input, const std::string& name) {
    if (input.regularFd < 0) return;
    struct stat st {};
    if (::fstat(input.regularFd, &st) != 0) fail(name, errno);
    if (uint64_t(st.st_size) != input.size) throw InputFailure(Status::InputError, name + ": changed while read");
}

} // namespace kq::convert::detail
