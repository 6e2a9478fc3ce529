// The batch's voice on standard error: error lines, a progress bar (only
// when standard error is a terminal) and the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace twconv {

class Progress {
public:
    // `total`: the number of inputs when known from the start (not for a
    // --files-from list); `totalBytes`: their size when known, 0 otherwise.
    // The bar is drawn when `bar` is set and standard error is a terminal.
    Progress(std::optional<std::size_t> total, uint64_t totalBytes, bool bar);

    // One line on standard error, above the bar; control characters in it
    // are shown escaped.
    void message(const std::string& line);
    // An input finished.
    void advance(bool failed, uint64_t bytesIn);
    // Takes the bar away and, for more than one input, prints the summary;
    // `seen`: the inputs the batch took.
    void finish(bool summary, std::size_t seen);

private:
    void draw(bool force);
    void clear();

    std::optional<std::size_t> total_;
    uint64_t totalBytes_;
    bool bar_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    uint64_t bytesIn_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace twconv
