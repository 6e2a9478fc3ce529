/*
 * Content is written through fd() to a temporary in the target's folder, and commit() puts it in
 * place. The constructor tries a file without a name first and falls back to create_named().
 * commit() links an unnamed file under a hidden name and renames that over the target, or, for a
 * target rewritten in place, copies the content into it. tempName_ records whether there is a name
 * the destructor must remove.
 */
#include "kq/support/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "kq/support/file_error.h"
#include "kq/support/folders.h"
#include "kq/support/read_whole.h"
#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace kq::support {

namespace {

// The "Umask:" line of /proc/self/status, which leaves the umask alone for
// the other threads; else umask() itself, which sets it for a moment.
mode_t read_umask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        // The space in the format matches any run of white space after the colon, and the value is
        // read as octal.
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t new_file_mode() {
    // Computed on the first call and kept from then on: a umask of 022 gives 0644.
    static const mode_t mode = 0666 & ~read_umask();
    return mode;
}

} // namespace

FileError::FileError(const std::string& path, const std::string& what, int err)
    : std::runtime_error(path + ": " + what + ": " + std::generic_category().message(err)), err_(err) {}

void remember_umask() { (void)new_file_mode(); }

Replacing replacing_file(const struct ::stat& st) {
    Replacing r;
    // Drops the file type but keeps the setuid, setgid and sticky bits with the permissions.
    r.mode = st.st_mode & 07777;
    if (::geteuid() == 0) {
        r.owner = st.st_uid;
        r.group = st.st_gid;
    }
    r.inPlace = st.st_nlink > 1;
    return r;
}

AtomicFile::AtomicFile(const std::string& path)
    : AtomicFile(open_folder(folder_of(path)), base_of(path), path, Replacing{}) {}

AtomicFile::AtomicFile(Fd folder, std::string base, std::string shownPath, const Replacing& replacing)
    : folder_(std::move(folder)), base_(std::move(base)), shown_(std::move(shownPath)),
      replacing_(replacing) {
    if (folder_.get() < 0) throw FileError(shown_, "cannot create", errno);
    const int fd = open_unnamed(folder_.get(), 0600);
    if (fd >= 0) {
        fd_.reset(fd);
    } else {
        if (!unnamed_files_refused(errno)) throw FileError(shown_, "cannot create", errno);
        create_named();
    }
    ::fchmod(fd_.get(), replacing_.mode != 0 ? replacing_.mode : new_file_mode());
    if (replacing_.owner != uid_t(-1)) (void)::fchown(fd_.get(), replacing_.owner, replacing_.group);
}

AtomicFile::~AtomicFile() {
    // A name still set here was not renamed into place; folder_ is open until the members are
    // destroyed after this body.
    if (!tempName_.empty()) ::unlinkat(folder_.get(), tempName_.c_str(), 0);
}

// A new file under a hidden name in the folder, removed on a signal.
void AtomicFile::create_named() {
    for (;;) {
        std::string name = hidden_name();
        // Registered before the file exists, so that a signal right after openat() still finds the
        // name. On EEXIST the registration ends with this pass of the loop.
        auto registered = std::make_unique<TempName>(folder_.get(), name);
        const int fd = ::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw FileError(shown_, "cannot create", errno);
        fd_.reset(fd);
        tempName_ = std::move(name);
        registered_ = std::move(registered);
        return;
    }
}

void AtomicFile::copy_into(int target) {
    // FileError is not a std::system_error, so one thrown by the lambda passes the catch
    // unchanged; the catch turns read_whole's own errors into FileError.
    try {
        read_whole(fd_.get(), shown_, [&](std::string_view chunk) {
            if (const int err = write_all(target, chunk)) throw FileError(shown_, "cannot write", err);
        });
    } catch (const std::system_error& e) {
        throw FileError(shown_, "cannot write", e.code().value());
    }
}

void AtomicFile::sync() {
    if (::fsync(fd_.get()) != 0) throw FileError(shown_, "cannot write", errno);
}

void AtomicFile::commit() {
    if (replacing_.inPlace) {
        // Rewritten where it is: every link keeps seeing it.
        Fd target(::openat(folder_.get(), base_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
        if (target.get() < 0) throw FileError(shown_, "cannot write", errno);
        copy_into(target.get());
        return;
    }
    // linkat() does not replace an existing name, so an unnamed file first gets a hidden one,
    // which renameat() can then move over the target in one step.
    if (tempName_.empty()) {
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_.get());
        for (;;) {
            std::string name = hidden_name();
            auto registered = std::make_unique<TempName>(folder_.get(), name);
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
            // create_named() left the new file's descriptor in fd_; the swap returns the unnamed
            // file to fd_, which copy_into() reads from.
            std::swap(unnamed, fd_);
            const Fd named(std::move(unnamed));
            copy_into(named.get());
            break;
        }
    }
    if (::renameat(folder_.get(), tempName_.c_str(), folder_.get(), base_.c_str()) != 0)
        throw FileError(shown_, "cannot create", errno);
    // Cleared only once the rename has succeeded: after a failure the destructor still removes the
    // hidden name.
    tempName_.clear();
    registered_.reset();
}

} // namespace kq::support
