// The inputs of a batch as the workers take them: the paths given, then
// those of a list file, read as they are needed (a list that never ends is
// converted as it comes, in bounded memory).
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kq/batch.h"
#include "kq/support/fd.h"

namespace kq::convert::detail {

using kq::support::Fd;

class PathListSource : public BatchSource {
public:
    // `list` empty: no list; "-": standard input. Throws std::system_error
    // naming the list when it cannot be opened.
    PathListSource(std::vector<std::string> paths, const std::string& list, bool nul);

    // The next entry, or nothing at the end or once `stop` is set (checked
    // between reads of the list). A "-" of the list after standard input was
    // handed out, or in a list that is standard input, is an entry that fails. Not thread-safe. Throws std::system_error
    // naming the list when reading fails.
    std::optional<BatchInput> next(const std::atomic<bool>& stop) override;
    // Every entry known from the start when there is no list.
    std::optional<std::size_t> known_count() const override {
        return list_.get() < 0 ? std::optional(paths_.size()) : std::nullopt;
    }

private:
    bool fill();

    std::vector<std::string> paths_;
    std::size_t nextPath_ = 0;
    std::string listName_;
    Fd list_;
    char end_ = '\n';
    bool listDone_ = false;
    bool skipping_ = false; // inside an entry too long to be a path
    bool listIsStdin_ = false;
    bool stdinRead_ = false; // "-" was handed out
    std::vector<char> buffer_;
    std::size_t at_ = 0, size_ = 0;
};

} // namespace kq::convert::detail
