// The sources a batch is given: paths, a list file read as it comes, a
// callback.
#include <filesystem>
#include <utility>

#include "kq/batch.h"
#include "path_list.h"
#include "kq/support/shown_text.h"

namespace kq::convert {

namespace {

// Hands out a fixed list in order. Each string is moved out but its element stays, so
// known_count() keeps reporting the full number while next_ advances.
class PathsSource : public BatchSource {
public:
    explicit PathsSource(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    std::optional<BatchInput> next(const std::atomic<bool>&) override {
        if (next_ == paths_.size()) return std::nullopt;
        return BatchInput::from_path(std::move(paths_[next_++]));
    }
    std::optional<std::size_t> known_count() const override { return paths_.size(); }

private:
    std::vector<std::string> paths_;
    std::size_t next_ = 0;
};

class CallbackSource : public BatchSource {
public:
    explicit CallbackSource(std::function<std::optional<BatchInput>()> next) : next_(std::move(next)) {}
    std::optional<BatchInput> next(const std::atomic<bool>& stop) override {
        // Checked before the callback runs, so a set flag prevents further calls but does not
        // interrupt one in progress. Relaxed order is enough because the flag guards no other data
        // here.
        if (stop.load(std::memory_order_relaxed)) return std::nullopt;
        return next_();
    }

private:
    std::function<std::optional<BatchInput>()> next_;
};

} // namespace

// Messages call a path as given, shown on one line; "-" is standard input.
BatchInput BatchInput::from_path(std::string path, bool late) {
    // The path is moved last, after the name and title are derived from it: "/a/b.md" is titled
    // "b.md", while its name keeps the folders.
    BatchInput in;
    in.input = Input::path(path);
    in.input.name = path == "-" ? "stdin" : kq::support::shown(path);
    in.title = path == "-" ? "stdin" : std::filesystem::path(path).filename().string();
    in.path = std::move(path);
    in.late = late;
    return in;
}

std::unique_ptr<BatchSource> paths_source(std::vector<std::string> paths) {
    return std::make_unique<PathsSource>(std::move(paths));
}

// The list is opened during construction, so one that cannot be opened throws here and not at the
// first next(). An empty `list` leaves just the given paths.
std::unique_ptr<BatchSource> path_list_source(std::vector<std::string> paths, const std::string& list,
                                              bool nulSeparated) {
    return std::make_unique<detail::PathListSource>(std::move(paths), list, nulSeparated);
}

std::unique_ptr<BatchSource> callback_source(std::function<std::optional<BatchInput>()> next) {
    return std::make_unique<CallbackSource>(std::move(next));
}

} // namespace kq::convert
