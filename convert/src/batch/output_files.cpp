/*
 * Puts outputs in place so that a reader of the final name normally sees either the old file or
 * the complete new one. AtomicFile collects the bytes in an unnamed file, or in one with a hidden
 * name where the file system has no unnamed ones, and commit() renames it over the target; without
 * commit() nothing is left behind. OutputTarget chooses between such a file and writing straight
 * through to a device, pipe or socket. OutputTree creates files below one folder, going down by
 * descriptor and refusing symbolic links on the way. Both share the helpers for hidden names,
 * modes and ownership.
 */
#include "output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "error_text.h"
#include "temp_file.h"

namespace kq::convert::detail {

namespace {

// Relaxed access is enough, since the flag guards no other data.
std::atomic<bool> namedTemporaries{false};

// "a/b" gives "a", "/x" gives "/" and "x" gives ".", so the result can always be opened as a
// folder name.
std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A short hidden name that no other file of this process uses: it never
// makes a legal output name too long.
std::string hidden_name() {
    // The process id keeps concurrent processes apart and the counter keeps threads apart. A name
    // left by an earlier process can still be met, so callers try again on EEXIST. With 32-bit
    // values the name has at most 25 characters.
    static std::atomic<unsigned> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, ".twconv-%x-%x", unsigned(getpid()), counter++);
    return name;
}

[[noreturn]] void fail(const std::string& path, const char* what, int err) {
    throw OutputError(path + ": " + what + ": " + error_text(err));
}

// O_TMPFILE is not supported by every file system; use_named_temporaries
// makes a batch behave as on such a system (for tests).
bool unnamed_files_refused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }
int open_unnamed(int folder, mode_t mode) {
    // Sets errno as an unsupporting file system would, because callers pass it to
    // unnamed_files_refused() to choose the named way.
    if (namedTemporaries.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

Fd open_folder(const std::string& path) { return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// Follows symbolic links to the path that is no longer one. A link into
// /proc or /dev/fd (standard output by another name) is not followed here:
// the kernel's own links there lead to open files, not to names.
struct Resolved {
    std::string path;
    bool kernelLink = false;
};
// A rename over a symbolic link would replace the link itself, so the real name is found first. A
// dangling link resolves to the missing target, which can then be created.
Resolved resolve_links(const std::string& path) {
    std::string at = path;
    // The bound ends a cycle of links, which is reported as ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        if (starts_with(at, "/proc/") || starts_with(at, "/dev/fd/")) return {at, true};
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {at, false};
        char target[PATH_MAX];
        ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        // readlink cuts a long target off silently, so a completely filled buffer counts as too
        // long.
        if (n < 0 || std::size_t(n) == sizeof target) fail(path, "cannot create", n < 0 ? errno : ENAMETOOLONG);
        std::string link(target, std::size_t(n));
        // A relative target starts from the link's own folder: "out/l" pointing to "x/y" becomes
        // "out/x/y".
        at = link[0] == '/' ? link : folder_of(at) + "/" + link;
    }
    fail(path, "cannot create", ELOOP);
}

// Device and inode together identify a file whatever name led to it. A closed descriptor matches
// nothing.
bool same_file(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Fd connect_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes: with
    // Linux's 108-byte sun_path, 107 characters are the most.
    if (path.size() >= sizeof address.sun_path) fail(path, "cannot connect", ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) fail(path, "cannot connect", errno);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail(path, "cannot connect", errno);
    return s;
}

Replacing replacing_file(const struct stat& st) {
    Replacing r;
    r.mode = st.st_mode & 07777;
    // Giving a file to another owner takes privilege, so ownership is carried over for root alone.
    if (::geteuid() == 0) {
        r.owner = st.st_uid;
        r.group = st.st_gid;
    }
    // With more than one hard link, a rename would part this name from the others, so commit()
    // rewrites the contents instead.
    r.inPlace = st.st_nlink > 1;
    return r;
}

} // namespace

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

// The "Umask:" line of /proc/self/status; else umask() itself, which sets
// it for a moment.
mode_t read_umask() {
    // Reading the mask from /proc leaves it untouched, whereas the fallback sets it to 0 for a
    // moment, and files that other threads create then get wider permissions.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

mode_t output_mode() {
    // Worked out once, on first use, so later changes of the umask have no effect. A mask of 022
    // gives 0644.
    static const mode_t mode = 0666 & ~read_umask();
    return mode;
}

Fd unnamed_spill_file() {
    const std::string dir = temp_dir();
    Fd folder = open_folder(dir);
    if (folder.get() < 0) throw std::system_error(errno, std::generic_category(), dir);
    int fd = open_unnamed(folder.get(), 0600);
    if (fd >= 0) return Fd(fd);
    // Errors other than a lack of unnamed files, such as a full disk, are not retried under a
    // name.
    if (!unnamed_files_refused(errno)) throw std::system_error(errno, std::generic_category(), dir);
    for (;;) {
        const std::string name = hidden_name();
        // Registered before the file is created, so there is no moment at which the file exists
        // without being registered.
        TempName registered(folder.get(), name);
        fd = ::openat(folder.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw std::system_error(errno, std::generic_category(), dir);
        ::unlinkat(folder.get(), name.c_str(), 0);
        // The name is already removed; the file itself lasts until the descriptor is closed.
        return Fd(fd);
    }
}

AtomicFile::AtomicFile(std::string path)
    : AtomicFile(open_folder(folder_of(path)), base_of(path), path, Replacing{}) {}

AtomicFile::AtomicFile(Fd folder, std::string base, std::string shownPath, const Replacing& replacing)
    : folder_(std::move(folder)), base_(std::move(base)), shown_(std::move(shownPath)),
      replacing_(replacing) {
    if (folder_.get() < 0) fail(shown_, "cannot create", errno);
    // Opened with 0600 and given its final mode by fchmod, which the umask does not touch, before
    // any content is written.
    int fd = open_unnamed(folder_.get(), 0600);
    if (fd >= 0) {
        fd_.reset(fd);
    } else {
        if (!unnamed_files_refused(errno)) fail(shown_, "cannot create", errno);
        create_named();
    }
    ::fchmod(fd_.get(), replacing_.mode != 0 ? replacing_.mode : output_mode());
    // The result is dropped on purpose: an output whose owner cannot be set is still written.
    if (replacing_.owner != uid_t(-1)) (void)::fchown(fd_.get(), replacing_.owner, replacing_.group);
}

// A successful commit() clears tempName_, so this removes just the files that never reached their
// final name.
AtomicFile::~AtomicFile() {
    if (!tempName_.empty()) ::unlinkat(folder_.get(), tempName_.c_str(), 0);
}

// A new file under a hidden name in the folder, removed on a signal.
void AtomicFile::create_named() {
    for (;;) {
        std::string name = hidden_name();
        // Handed to the member only once the file exists; when the name is taken, this
        // registration ends with the loop round.
        auto registered = std::make_unique<TempName>(folder_.get(), name);
        int fd = ::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) fail(shown_, "cannot create", errno);
        fd_.reset(fd);
        tempName_ = std::move(name);
        registered_ = std::move(registered);
        return;
    }
}

// read_whole uses pread from offset 0, so it does not matter where writing left the offset of fd_.
void AtomicFile::copy_into(int target) {
    Writer w(target, shown_);
    read_whole(fd_.get(), shown_, [&](std::string_view chunk) { w.write(chunk); });
    w.flush();
}

// Ends in one of two ways: an in-place rewrite for files with several links, which is not atomic,
// or a rename within the folder. An unnamed file first needs a name for the rename.
void AtomicFile::commit() {
    if (replacing_.inPlace) {
        // Rewritten where it is: every link keeps seeing it.
        Fd target(::openat(folder_.get(), base_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
        if (target.get() < 0) fail(shown_, "cannot write", errno);
        copy_into(target.get());
        return;
    }
    // linkat cannot replace an existing file, so the file is linked under a hidden name first and
    // the rename below does the replacing.
    if (tempName_.empty()) {
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_.get());
        for (;;) {
            std::string name = hidden_name();
            auto registered = std::make_unique<TempName>(folder_.get(), name);
            // The /proc way needs no privilege but needs /proc mounted; linking the bare
            // descriptor works without /proc but may need a capability.
            if (::linkat(AT_FDCWD, procPath.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0
                || ::linkat(fd_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0) {
                tempName_ = std::move(name);
                registered_ = std::move(registered);
                break;
            }
            if (errno == EEXIST) continue;
            // Neither /proc nor AT_EMPTY_PATH: copy into a named file.
            Fd unnamed = std::move(fd_);
            create_named();
            // create_named() has put the new file in fd_, while copy_into() reads from fd_. The
            // swap brings the written bytes back there and leaves the new file as the target.
            std::swap(unnamed, fd_);
            Fd named(std::move(unnamed));
            copy_into(named.get());
            break;
        }
    }
    if (::renameat(folder_.get(), tempName_.c_str(), folder_.get(), base_.c_str()) != 0)
        fail(shown_, "cannot create", errno);
    // The hidden name is gone after the rename; clearing it keeps the destructor from unlinking
    // it.
    tempName_.clear();
    registered_.reset();
}

OutputTarget::OutputTarget(const std::string& path) {
    const Resolved r = resolve_links(path);
    struct stat st {};
    const bool exists = ::stat(r.path.c_str(), &st) == 0;
    // A missing file is fine, as it will be created, but a /proc or /dev/fd name that leads
    // nowhere cannot be.
    if (!exists && (errno != ENOENT || r.kernelLink)) fail(path, "cannot create", errno);
    // A terminal, pipe or socket that is already standard output or error is duplicated, not
    // opened again by name; a socket could not be opened that way at all. Regular files are left
    // to the branches below.
    if (exists && (same_file(st, STDOUT_FILENO) || same_file(st, STDERR_FILENO)) && !S_ISREG(st.st_mode)) {
        through_.reset(::dup(same_file(st, STDOUT_FILENO) ? STDOUT_FILENO : STDERR_FILENO));
    } else if (!exists) {
        file_ = std::make_unique<AtomicFile>(open_folder(folder_of(r.path)), base_of(r.path), path, Replacing{});
        return;
    } else if (S_ISDIR(st.st_mode)) {
        fail(path, "cannot create", EISDIR);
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
    // Catches a failed dup or open; connect_socket() throws by itself.
    if (through_.get() < 0) fail(path, "cannot open", errno);
}

// The folder is made on first use, so a tree that never creates a file leaves no folder. The lock
// lets threads share that first call, and the descriptor returned still belongs to the tree.
int OutputTree::root() {
    std::lock_guard lock(mutex_);
    if (root_.get() >= 0) return root_.get();
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) throw OutputError(dir_ + ": cannot create: " + ec.message());
    root_ = open_folder(dir_);
    if (root_.get() < 0) fail(dir_, "cannot create", errno);
    return root_.get();
}

std::unique_ptr<AtomicFile> OutputTree::create(const std::string& relative, const std::string& shownPath) {
    // A duplicate, because the walk down closes each folder as it enters the next, and root_ must
    // stay open for later calls.
    Fd folder(::dup(root()));
    if (folder.get() < 0) fail(shownPath, "cannot create", errno);
    std::string folderShown = dir_;
    std::string::size_type from = 0;
    // For "d/e/x.tw" the loop enters "d" and then "e", leaving "x.tw" as the base name.
    for (std::string::size_type slash; (slash = relative.find('/', from)) != std::string::npos;
         from = slash + 1) {
        const std::string part = relative.substr(from, slash - from);
        folderShown += "/" + part;
        // O_NOFOLLOW makes the open fail on a symbolic link, so a link inside the output folder
        // cannot lead files elsewhere.
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder.get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted because another thread may have made the same folder since the
            // failed open; the second open then finds it.
            if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
                fail(shownPath, "cannot create its folder", errno);
            next = ::openat(folder.get(), part.c_str(), flags);
        }
        if (next < 0) {
            // Saved first, since fstatat may overwrite errno. The lookup serves to choose the
            // clearer message for a link.
            const int err = errno;
            struct stat st {};
            if (::fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw OutputError(shownPath + ": its folder " + folderShown
                                  + " is a symbolic link; not followed inside the output folder");
            fail(shownPath, "cannot create its folder", err);
        }
        folder.reset(next);
    }
    const std::string base = relative.substr(from);
    struct stat st {};
    Replacing replacing;
    // Mode, owner and links are taken over from a regular file alone. A symbolic link at the final
    // name is not followed to its target.
    if (::fstatat(folder.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        replacing = replacing_file(st);
    return std::make_unique<AtomicFile>(std::move(folder), base, shownPath, replacing);
}

} // namespace kq::convert::detail

namespace kq::convert {

// Acts on the whole process, for files opened after the call; those already open stay as they are.
void use_named_temporaries(bool named) { detail::namedTemporaries.store(named, std::memory_order_relaxed); }

} // namespace kq::convert
