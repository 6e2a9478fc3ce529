// The batch's voice on standard error: error lines, a progress bar (only
// when standard error is a terminal) and the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace twconv {

class Progress {
public:
    // `total`: the number of inputs when known from the start (not for a
    // --files-from list); `totalBytes`: their size when known, 0 otherwise.
    // The bar is drawn when `bar` is set and standard error is a terminal,
    // for a single input only when the output does not go to the terminal.
    Progress(std::optional<std::size_t> total, uint64_t totalBytes, bool bar);

    // One line on standard error, above the bar; control characters in it
    // are shown escaped.
    void message(const std::string& line);
    // An input finished; `bytesRead`: what reading() was told of it.
    void advance(bool failed, uint64_t bytesIn, uint64_t bytesRead = 0);
    // Bytes read of an input still converting, from any worker thread.
    void reading(uint64_t bytes);
    // An input not converted, and no failure (counted apart in the summary).
    void skipped();
    // The inputs turn out to be more than given (archives, folders): counted as they come.
    void count_unknown() {
        total_.reset();
        totalBytes_ = 0;
    }
    bool shows_bar() const noexcept { return bar_; }
    // Takes the bar away and, for more than one input, prints the summary;
    // `seen`: the inputs the batch took.
    void finish(bool summary, std::size_t seen);

private:
    void draw(bool force);
    void clear();

    std::optional<std::size_t> total_;
    std::size_t skipped_ = 0;
    uint64_t totalBytes_;
    bool bar_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    uint64_t bytesIn_ = 0;
    uint64_t bytesReading_ = 0; // of the inputs still converting
    std::mutex mutex_;          // workers and the writing thread report
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace twconv
