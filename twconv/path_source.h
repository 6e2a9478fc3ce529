// The inputs of a batch as the workers take them: the paths of the command
// line, then those of a --files-from list, read as they are needed (a list
// that never ends is converted as it comes, in bounded memory).
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "files.h"

namespace twconv {

struct PathEntry {
    std::string path;
    std::string error; // set for an entry that is no path (longer than PATH_MAX)
    bool listed = false; // from the list, not the command line
};

class PathSource {
public:
    // `list` empty: no list; "-": standard input. Throws std::system_error
    // naming the list when it cannot be opened.
    PathSource(std::vector<std::string> paths, const std::string& list, bool nul);

    // The next entry, or nothing at the end or once `stop` is set (checked
    // between reads of the list). Not thread-safe. Throws std::system_error
    // naming the list when reading fails.
    std::optional<PathEntry> next(const std::atomic<bool>& stop);
    // Entries handed out so far.
    std::size_t taken() const { return taken_; }
    // Every entry known from the start (no list).
    bool complete() const { return list_.get() < 0; }

private:
    bool fill();

    std::vector<std::string> paths_;
    std::size_t nextPath_ = 0;
    std::size_t taken_ = 0;
    std::string listName_;
    Fd list_;
    char end_ = '\n';
    bool listDone_ = false;
    bool skipping_ = false; // inside an entry too long to be a path
    std::vector<char> buffer_;
    std::size_t at_ = 0, size_ = 0;
};

} // namespace twconv
