// A folder walked in a stable order: its entries sorted by name (byte
// order), each folder's entries before those after it; no symbolic link
// followed.
#pragma once

#include <string>
#include <vector>

namespace kq::convert::detail {

struct FolderEntry {
    enum class Kind { File, Link, Other, Unreadable } kind = Kind::File;
    std::string path;     // the folder as given, then "/" and `relative`
    std::string relative; // below the folder ("sub/x.tw")
    std::string error;    // Unreadable: why (one line)
};

class FolderWalk {
public:
    explicit FolderWalk(std::string root);
    // The next entry that is not a folder; false at the end.
    bool next(FolderEntry& entry);

private:
    struct Level {
        std::string relative; // "" for the root, else "sub/"
        std::vector<std::string> names;
        std::size_t at = 0;
    };
    bool enter(const std::string& relative, FolderEntry& failed);

    std::string root_;
    std::vector<Level> levels_;
    bool started_ = false;
};

} // namespace kq::convert::detail
