// What the batch's files share: names in folders, short hidden names, the
// unnamed files of O_TMPFILE and the mode of new files.
#include "file_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "error_text.h"
#include "kq/batch.h"

namespace kq::convert::detail {

namespace {

std::atomic<bool> namedTemporaries{false};

// The "Umask:" line of /proc/self/status; else umask() itself, which sets
// it for a moment.
mode_t read_umask() {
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

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short hidden name that no other file of this process uses: it never
// makes a legal output name too long.
std::string hidden_name() {
    static std::atomic<unsigned> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, ".twconv-%x-%x", unsigned(getpid()), counter++);
    return name;
}

[[noreturn]] void fail_output(const std::string& path, const char* what, int err) {
    throw OutputError(path + ": " + what + ": " + error_text(err));
}

// O_TMPFILE is not supported by every file system; use_named_temporaries
// makes a batch behave as on such a system (for tests).
bool unnamed_files_refused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }
int open_unnamed(int folder, mode_t mode) {
    if (namedTemporaries.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

Fd open_folder(const std::string& path) { return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

Replacing replacing_file(const struct stat& st) {
    Replacing r;
    r.mode = st.st_mode & 07777;
    if (::geteuid() == 0) {
        r.owner = st.st_uid;
        r.group = st.st_gid;
    }
    r.inPlace = st.st_nlink > 1;
    return r;
}

mode_t output_mode() {
    static const mode_t mode = 0666 & ~read_umask();
    return mode;
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

} // namespace kq::convert::detail

namespace kq::convert {

void use_named_temporaries(bool named) { detail::namedTemporaries.store(named, std::memory_order_relaxed); }

} // namespace kq::convert
