/*
 * Creates outputs below one folder that is opened once and shared by the calls. Each call walks
 * down from a duplicate of that descriptor, making missing folders on the way, and hands the last
 * folder with the base name to an AtomicFile. Working relative to open descriptors means that
 * renaming a folder or swapping in a link during the walk cannot redirect the steps already taken.
 */
#include "output_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "kq/support/file_error.h"
#include "kq/support/folders.h"
#include "writer.h"

namespace kq::convert::detail {

using kq::support::FileError;
using kq::support::open_folder;
using kq::support::Replacing;
using kq::support::replacing_file;

// The lock lets concurrent first calls create and open the folder only once. After a failure root_
// stays negative, so the next call tries again.
int OutputTree::root() {
    std::lock_guard lock(mutex_);
    if (root_.get() >= 0) return root_.get();
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) throw OutputError(dir_ + ": cannot create: " + ec.message());
    root_ = open_folder(dir_);
    if (root_.get() < 0) throw FileError(dir_, "cannot create", errno);
    return root_.get();
}

std::unique_ptr<AtomicFile> OutputTree::create(const std::string& relative, const std::string& shownPath) {
    Fd folder(::dup(root()));
    if (folder.get() < 0) throw FileError(shownPath, "cannot create", errno);
    std::string folderShown = dir_;
    std::string::size_type from = 0;
    // For "d/e/a.txt" the loop opens "d", then "e" inside it, and leaves "a.txt" as the base name.
    for (std::string::size_type slash; (slash = relative.find('/', from)) != std::string::npos;
         from = slash + 1) {
        const std::string part = relative.substr(from, slash - from);
        folderShown += "/" + part;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder.get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST means that something else made the entry since the failed open; the second
            // openat then judges what it is.
            if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
                throw FileError(shownPath, "cannot create its folder", errno);
            next = ::openat(folder.get(), part.c_str(), flags);
        }
        if (next < 0) {
            // Saved because fstatat may overwrite errno before the error is thrown.
            const int err = errno;
            struct stat st {};
            if (::fstatat(folder.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                throw OutputError(shownPath + ": its folder " + folderShown
                                  + " is a symbolic link; not followed inside the output folder");
            throw FileError(shownPath, "cannot create its folder", err);
        }
        folder.reset(next);
    }
    const std::string base = relative.substr(from);
    struct stat st {};
    Replacing replacing;
    // A symbolic link in the last place is not a regular file here, so its target's mode and owner
    // are not taken over.
    if (::fstatat(folder.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        replacing = replacing_file(st);
    return std::make_unique<AtomicFile>(std::move(folder), base, shownPath, replacing);
}

} // namespace kq::convert::detail
