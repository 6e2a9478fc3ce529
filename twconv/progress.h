// The batch's voice on standard error: error lines, a progress bar (only
// when standard error is a terminal) and the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace twconv {

class Progress {
public:
    // The bar is drawn when `bar` is set and standard error is a terminal.
    Progress(std::size_t total, bool bar);

    // One line on standard error, above the bar.
    void message(const std::string& line);
    // An input finished.
    void advance(bool failed, uint64_t bytesIn);
    // Takes the bar away and, for more than one input, prints the summary.
    void finish(bool summary);

private:
    void draw(bool force);
    void clear();

    std::size_t total_;
    bool bar_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    uint64_t bytesIn_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
};

} // namespace twconv
