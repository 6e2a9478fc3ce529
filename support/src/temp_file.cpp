/*
 * Opens temporary files that the caller holds by descriptor alone. The kernel is first asked for a
 * file with no name. Where it refuses, a hidden name is created exclusively and unlinked at once;
 * a name already taken leads to another try with the next counter value.
 */
#include "kq/support/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kq/support/fd.h"
#include "kq/support/temp_names.h"

namespace kq::support {

std::string temp_dir() {
    const char* env = std::getenv("TMPDIR");
    return env != nullptr && *env != '\0' ? env : "/tmp";
}

namespace {
std::atomic<bool> namedTemporaries{false};
} // namespace

void use_named_temporaries(bool named) { namedTemporaries.store(named, std::memory_order_relaxed); }

// EISDIR comes from kernels that do not know O_TMPFILE; errors outside these three, such as
// ENOSPC, go back to the caller.
bool unnamed_files_refused(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

int open_unnamed(int folder, mode_t mode) {
    if (namedTemporaries.load(std::memory_order_relaxed) || std::getenv("TWCONV_NAMED_TEMPORARIES") != nullptr) {
        // Posing as a refusal sends unnamed_temp_file to the named path.
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

std::string hidden_name() {
    static std::atomic<unsigned> counter{0};
    char name[48];
    std::snprintf(name, sizeof name, ".%.16s-%x-%x", program_invocation_short_name, unsigned(::getpid()),
                  counter++);
    return name;
}

int unnamed_temp_file(const std::string& dir) {
    Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return -1;
    int fd = open_unnamed(folder.get(), 0600);
    if (fd >= 0 || !unnamed_files_refused(errno)) return fd;
    for (;;) {
        const std::string name = hidden_name();
        // Registered before the file exists, so a signal handler running between creation and
        // unlink finds the name.
        TempName registered(folder.get(), name);
        fd = ::openat(folder.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0) ::unlinkat(folder.get(), name.c_str(), 0);
        return fd;
    }
}

} // namespace kq::support
