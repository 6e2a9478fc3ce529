/*
 * Outputs and temporary files are opened with O_TMPFILE first, and through mkostemp where
 * no_unnamed_files accepts the error. AtomicFile's state is in tempName_: while it is empty,
 * commit must first give the file a name, by a link or by a copy; once it is set, commit only
 * renames and the destructor unlinks it. The mode in outputMode is shared by the whole process, so
 * remember_umask has to run before the first named file is made.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "exit_codes.h"
#include "library.h"

namespace twconv {

namespace {

mode_t outputMode = 0644;

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", where a plain substr would give
// an empty folder.
std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside path that no other file of this process uses.
std::string hidden_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // For "out/a.txt" in process 42 the first name is "out/.a.txt.twconv-42-0"; staying in the
    // same folder lets commit rename without crossing file systems.
    return folder_of(path) + "/." + base_of(path) + ".twconv-" + std::to_string(getpid()) + "-"
           + std::to_string(counter++);
}

[[noreturn]] void fail(const std::string& path, const char* what, int err) {
    throw OutputError(path + ": " + what + ": " + error_text(err));
}

// O_TMPFILE is not supported by every file system.
bool no_unnamed_files(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Links the unnamed file fd under a hidden name; false if this system cannot.
bool link_hidden(int fd, const std::string& target, std::string* name) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (;;) {
        *name = hidden_name(target);
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0
            || ::linkat(fd, "", AT_FDCWD, name->c_str(), AT_EMPTY_PATH) == 0)
            return true;
        // A name that is already taken is no failure: the next turn draws a new counter value.
        if (errno != EEXIST) return false;
    }
}

// A new file under a hidden name beside target, open for writing.
Fd named_temp(const std::string& target, std::string* name) {
    std::string pattern = folder_of(target) + "/." + base_of(target) + ".twconv-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(target, "cannot create", errno);
    ::fchmod(fd, outputMode);
    *name = pattern;
    return Fd(fd);
}

} // namespace

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void remember_umask() {
    // The mask can only be read by setting it, so it is 0 for a moment; a file created by another
    // thread in between would miss it. A mask of 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    outputMode = 0666 & ~mask;
}

Fd unnamed_temp_file() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return Fd(fd);
    if (!no_unnamed_files(errno)) throw std::system_error(errno, std::generic_category(), dir);
    std::string pattern = dir + "/twconv-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), dir);
    ::unlink(pattern.c_str());
    return Fd(fd);
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    // Opened for reading too, because commit may have to copy the content back out.
    int fd = ::open(folder_of(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        fd_.reset(fd);
        return;
    }
    if (!no_unnamed_files(errno)) fail(path_, "cannot create", errno);
    fd_ = named_temp(path_, &tempName_);
}

AtomicFile::~AtomicFile() {
    if (!tempName_.empty()) ::unlink(tempName_.c_str());
}

void AtomicFile::commit() {
    if (tempName_.empty() && !link_hidden(fd_.get(), path_, &tempName_)) {
        // Neither /proc nor AT_EMPTY_PATH: copy into a named file.
        Fd copy = named_temp(path_, &tempName_);
        Writer w(copy.get(), path_);
        read_whole(fd_.get(), path_, [&](std::string_view chunk) { w.write(chunk); });
        w.flush();
    }
    // linkat cannot replace an existing file, but rename does so in one step, which is why the
    // file gets a hidden name first.
    if (::rename(tempName_.c_str(), path_.c_str()) != 0) fail(path_, "cannot create", errno);
    tempName_.clear();
}

} // namespace twconv
