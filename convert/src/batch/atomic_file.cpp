/*
 * Writes an output under no name or a hidden one and gives it its real name only in commit. The
 * constructor prefers an unnamed file and falls back to create_named; callers then write through
 * fd() and call commit once the content is complete. tempName_ ties the steps together: while it
 * is set, the destructor has a file to remove.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "file_names.h"
#include "writer.h"

namespace kq::convert::detail {

AtomicFile::AtomicFile(std::string path)
    : AtomicFile(open_folder(folder_of(path)), base_of(path), path, Replacing{}) {}

AtomicFile::AtomicFile(Fd folder, std::string base, std::string shownPath, const Replacing& replacing)
    : folder_(std::move(folder)), base_(std::move(base)), shown_(std::move(shownPath)),
      replacing_(replacing) {
    if (folder_.get() < 0) fail_output(shown_, "cannot create", errno);
    int fd = open_unnamed(folder_.get(), 0600);
    if (fd >= 0) {
        fd_.reset(fd);
    } else {
        if (!unnamed_files_refused(errno)) fail_output(shown_, "cannot create", errno);
        create_named();
    }
    ::fchmod(fd_.get(), replacing_.mode != 0 ? replacing_.mode : output_mode());
    if (replacing_.owner != uid_t(-1)) (void)::fchown(fd_.get(), replacing_.owner, replacing_.group);
}

AtomicFile::~AtomicFile() {
    if (!tempName_.empty()) ::unlinkat(folder_.get(), tempName_.c_str(), 0);
}

// A new file under a hidden name in the folder, removed on a signal.
void AtomicFile::create_named() {
    // The name is registered before the file exists, so there is no moment when the file is there
    // but unregistered. A name already in use drops its registration and another is tried.
    for (;;) {
        std::string name = hidden_name();
        auto registered = std::make_unique<TempName>(folder_.get(), name);
        int fd = ::openat(folder_.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) fail_output(shown_, "cannot create", errno);
        fd_.reset(fd);
        tempName_ = std::move(name);
        registered_ = std::move(registered);
        return;
    }
}

void AtomicFile::copy_into(int target) {
    Writer w(target, shown_);
    read_whole(fd_.get(), shown_, [&](std::string_view chunk) { w.write(chunk); });
    w.flush();
}

void AtomicFile::commit() {
    if (replacing_.inPlace) {
        // Rewritten where it is: every link keeps seeing it.
        Fd target(::openat(folder_.get(), base_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
        if (target.get() < 0) fail_output(shown_, "cannot write", errno);
        copy_into(target.get());
        return;
    }
    // linkat cannot replace an existing file, so an unnamed file first gets a hidden name, which
    // the rename below then moves over the target.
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
            // create_named has put the new file in fd_, but copy_into reads from fd_. If the
            // unnamed file is 5 and the new one 6, the swap makes fd_ 5 again and leaves 6 as the
            // target.
            std::swap(unnamed, fd_);
            Fd named(std::move(unnamed));
            copy_into(named.get());
            break;
        }
    }
    if (::renameat(folder_.get(), tempName_.c_str(), folder_.get(), base_.c_str()) != 0)
        fail_output(shown_, "cannot create", errno);
    // The hidden name is gone after the rename, so the destructor must not try to unlink it.
    tempName_.clear();
    registered_.reset();
}

} // namespace kq::convert::detail
