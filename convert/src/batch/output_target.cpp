/*
 * Decides how an output path is written. Symbolic links are resolved first, then the kind of file
 * found selects one of two ways: an AtomicFile that shows up on commit, or a descriptor that is
 * written through directly. Exactly one of the two is set once construction succeeds, which fd()
 * and commit() rely on. Errors carry the path as the caller gave it, except those of a socket,
 * which name the resolved one.
 */
#include "output_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "kq/support/file_error.h"
#include "kq/support/folders.h"

namespace kq::convert::detail {

using kq::support::base_of;
using kq::support::FileError;
using kq::support::folder_of;
using kq::support::open_folder;
using kq::support::Replacing;
using kq::support::replacing_file;

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Follows symbolic links to the path that is no longer one. A link into
// /proc or /dev/fd (standard output by another name) is not followed here:
// the kernel's own links there lead to open files, not to names.
struct Resolved {
    std::string path;
    bool kernelLink = false;
};
// Links are followed by hand, one per round, because the caller needs the final name: replacing
// the file there leaves the links themselves alone. A dangling link yields its missing target,
// which is then created as a new file. A cycle runs out of its 40 rounds and ends as ELOOP.
Resolved resolve_links(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (starts_with(at, "/proc/") || starts_with(at, "/dev/fd/")) return {at, true};
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {at, false};
        char target[PATH_MAX];
        ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        // readlink cuts a long target silently and adds no end byte, so a full buffer may be a
        // truncated name and is refused.
        if (n < 0 || std::size_t(n) == sizeof target)
            throw FileError(path, "cannot create", n < 0 ? errno : ENAMETOOLONG);
        std::string link(target, std::size_t(n));
        // A relative target counts from the folder of the link: "/a/b" pointing to "../c" gives
        // "/a/../c".
        at = link[0] == '/' ? link : folder_of(at) + "/" + link;
    }
    throw FileError(path, "cannot create", ELOOP);
}

// Device and inode together identify a file whatever it is called. A closed fd makes fstat fail
// and so matches nothing.
bool same_file(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Fd connect_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused too, since the copy below also needs room for the terminating zero.
    if (path.size() >= sizeof address.sun_path) throw FileError(path, "cannot connect", ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw FileError(path, "cannot connect", errno);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw FileError(path, "cannot connect", errno);
    return s;
}

} // namespace

OutputTarget::OutputTarget(const std::string& path) {
    const Resolved r = resolve_links(path);
    struct stat st {};
    const bool exists = ::stat(r.path.c_str(), &st) == 0;
    // Only a plainly missing name may be created; a missing entry under /proc or /dev/fd is an
    // error, as no file can be made there.
    if (!exists && (errno != ENOENT || r.kernelLink)) throw FileError(path, "cannot create", errno);
    if (exists && (same_file(st, STDOUT_FILENO) || same_file(st, STDERR_FILENO)) && !S_ISREG(st.st_mode)) {
        // A duplicate is taken because through_ closes what it holds, and the process's own stream
        // must stay open.
        through_.reset(::dup(same_file(st, STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO));
    } else if (!exists) {
        file_ = std::make_unique<AtomicFile>(open_folder(folder_of(r.path)), base_of(r.path), path, Replacing{});
        return;
    } else if (S_ISDIR(st.st_mode)) {
        throw FileError(path, "cannot create", EISDIR);
    } else if (S_ISREG(st.st_mode) && !r.kernelLink) {
        file_ = std::make_unique<AtomicFile>(open_folder(folder_of(r.path)), base_of(r.path), path,
                                             replacing_file(st));
        return;
    } else if (S_ISSOCK(st.st_mode)) {
        through_ = connect_socket(r.path);
    } else {
        // A device, a FIFO (waiting for its reader), or an open file by its
        // /proc name: written as it is.
        through_.reset(::open(r.path.c_str(), O_WRONLY | O_CLOEXEC));
    }
    if (through_.get() < 0) throw FileError(path, "cannot open", errno);
}

} // namespace kq::convert::detail
