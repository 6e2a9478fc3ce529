#include "path_list.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "kq/support/shown_text.h"

namespace kq::convert::detail {

using kq::support::shown;

PathListSource::PathListSource(std::vector<std::string> paths, const std::string& list, bool nul)
    : paths_(std::move(paths)), end_(nul ? '\0' : '\n') {
    if (list.empty()) return;
    listName_ = list == "-" ? "stdin" : shown(list);
    listIsStdin_ = list == "-";
    list_.reset(list == "-" ? ::dup(STDIN_FILENO) : ::open(list.c_str(), O_RDONLY | O_CLOEXEC));
    if (list_.get() < 0) throw std::system_error(errno, std::generic_category(), listName_);
    buffer_.resize(64 * 1024);
}

// Reads more of the list; false at its end.
bool PathListSource::fill() {
    if (listDone_) return false;
    for (;;) {
        ssize_t n = ::read(list_.get(), buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), listName_);
        at_ = 0;
        size_ = std::size_t(n);
        if (n == 0) listDone_ = true;
        return n > 0;
    }
}

std::optional<BatchInput> PathListSource::next(const std::atomic<bool>& stop) {
    if (nextPath_ < paths_.size()) {
        if (paths_[nextPath_] == "-") stdinRead_ = true;
        return BatchInput::from_path(std::move(paths_[nextPath_++]));
    }
    if (list_.get() < 0) return std::nullopt;
    // One entry: up to its end byte; empty entries are skipped. An entry
    // that reaches PATH_MAX is handed out as an error at once, and the rest
    // of it is skipped on the next call (a list may never end).
    std::string path;
    for (;;) {
        if (at_ == size_) {
            // A list that ends without an end byte still names its last entry.
            if (stop.load(std::memory_order_relaxed)) return std::nullopt;
            if (!fill()) {
                if (path.empty()) return std::nullopt;
                break;
            }
        }
        const char* begin = buffer_.data() + at_;
        const char* found = static_cast<const char*>(std::memchr(begin, end_, size_ - at_));
        const std::size_t piece = found != nullptr ? std::size_t(found - begin) : size_ - at_;
        at_ += piece;
        if (skipping_) {
            if (found == nullptr) continue;
            skipping_ = false;
            ++at_;
            continue;
        }
        if (path.size() + piece >= PATH_MAX) {
            path.append(begin, PATH_MAX - path.size());
            skipping_ = found == nullptr;
            if (found != nullptr) ++at_;
            BatchInput e = BatchInput::from_path(std::move(path), true);
            e.error = shown(e.path) + ": a path in " + listName_ + " longer than PATH_MAX ("
                      + std::to_string(PATH_MAX) + " bytes)";
            return e;
        }
        path.append(begin, piece);
        if (found == nullptr) continue;
        ++at_; // the end byte
        if (!path.empty()) break;
    }
    BatchInput entry = BatchInput::from_path(std::move(path), true);
    if (entry.path == "-") {
        // Standard input is read once, and not at all when it is the list.
        if (listIsStdin_) entry.error = "stdin: standard input is the list of paths";
        else if (stdinRead_) entry.error = "stdin: standard input can be read only once";
        stdinRead_ = true;
    }
    return entry;
}

} // namespace kq::convert::detail
