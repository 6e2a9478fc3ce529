/*
 * Walks a folder depth first without recursion, keeping a stack of sorted name lists with a
 * position in each. next() takes a name from the top list, and a folder found there is listed by
 * enter() and pushed, so its contents come before its later siblings. Failures to read become
 * entries, and the walk continues after them.
 */
#include "folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error_text.h"

namespace kq::convert::detail {

FolderWalk::FolderWalk(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// Reads a folder's names, sorted; false with `failed` filled when it cannot be read.
bool FolderWalk::enter(const std::string& relative, FolderEntry& failed) {
    // A level's relative path ends in "/", which is cut here: root "in" and "sub/" give "in/sub".
    const std::string path = relative.empty() ? root_ : root_ + "/" + relative.substr(0, relative.size() - 1);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        failed = {FolderEntry::Kind::Unreadable, path, relative, error_text(errno)};
        return false;
    }
    Level level{relative, {}, 0};
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        level.names.emplace_back(d->d_name);
    }
    ::closedir(dir);
    std::sort(level.names.begin(), level.names.end()); // std::string compares bytes
    levels_.push_back(std::move(level));
    return true;
}

bool FolderWalk::next(FolderEntry& entry) {
    if (!started_) {
        started_ = true;
        // An unreadable root is returned as the single entry; the stack stays empty, so the
        // following call reports the end.
        if (!enter("", entry)) return true;
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.at == level.names.size()) {
            levels_.pop_back();
            continue;
        }
        // Copied out and advanced before enter() runs, because its push can move the levels and
        // leave the reference dangling.
        const std::string relative = level.relative + level.names[level.at++];
        const std::string path = (root_ == "/" ? "" : root_) + "/" + relative;
        struct stat st {};
        // lstat sees a link to a folder as a link, so the walk cannot be led round in a circle.
        if (::lstat(path.c_str(), &st) != 0) {
            entry = {FolderEntry::Kind::Unreadable, path, relative, error_text(errno)};
            return true;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!enter(relative + "/", entry)) return true;
            continue;
        }
        const FolderEntry::Kind kind = S_ISREG(st.st_mode) ? FolderEntry::Kind::File
                                       : S_ISLNK(st.st_mode) ? FolderEntry::Kind::Link
                                                             : FolderEntry::Kind::Other;
        entry = {kind, path, relative, {}};
        return true;
    }
    return false;
}

} // namespace kq::convert::detail
