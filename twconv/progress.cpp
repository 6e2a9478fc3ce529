/*
 * Keeps the running counts of a batch under one mutex and shows them as a single terminal line
 * that is redrawn in place. Bytes reported while an input is converting are held apart, then give
 * way to its final size when it finishes. draw() and clear() take no lock and rely on the caller
 * holding mutex_. Messages and the summary are printed after clear(), so they start on an empty
 * line.
 */
#include "progress.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

#include "messages.h"

namespace twconv {

namespace {

std::string bytes_text(uint64_t n) {
    if (n < 1024) return fmt::format("{} B", n);
    if (n < 1024 * 1024) return fmt::format("{:.1f} KiB", double(n) / 1024);
    if (n < uint64_t(1) << 30) return fmt::format("{:.1f} MiB", double(n) / (1024 * 1024));
    return fmt::format("{:.2f} GiB", double(n) / double(uint64_t(1) << 30));
}

} // namespace

Progress::Progress(std::optional<std::size_t> total, uint64_t totalBytes, bool bar)
    : total_(total), totalBytes_(totalBytes),
      bar_(bar && ::isatty(STDERR_FILENO) == 1 && (total_ != std::size_t(1) || ::isatty(STDOUT_FILENO) != 1)) {}

void Progress::message(const std::string& line) {
    std::lock_guard lock(mutex_);
    clear();
    std::fprintf(stderr, "twconv: %s\n", shown_line(line).c_str());
    draw(true);
}

void Progress::advance(bool failed, uint64_t bytesIn, uint64_t bytesRead) {
    std::lock_guard lock(mutex_);
    // Taken out before bytesIn is added, so the input is not counted twice in the bar. The sum is
    // unsigned: bytesRead must not exceed what reading() was told.
    bytesReading_ -= bytesRead;
    ++done_;
    failed_ += failed;
    bytesIn_ += bytesIn;
    draw(false);
}

void Progress::skipped() {
    std::lock_guard lock(mutex_);
    // Leaves done_ alone: finish() subtracts skipped_ from done_, so a skipped input must also go
    // through advance().
    ++skipped_;
}

void Progress::reading(uint64_t bytes) {
    std::lock_guard lock(mutex_);
    bytesReading_ += bytes;
    draw(false);
}

void Progress::finish(bool summary, std::size_t seen) {
    std::lock_guard lock(mutex_);
    clear();
    const std::size_t total = total_.value_or(seen);
    if (!summary || total <= 1) return;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line =
        fmt::format("twconv: {} inputs: {} converted, {} failed", total, done_ - failed_ - skipped_, failed_);
    if (skipped_ != 0) line += fmt::format(", {} skipped", skipped_);
    if (done_ < total) line += fmt::format(", {} not done", total - done_);
    line += fmt::format("; {} in {:.2f} s\n", bytes_text(bytesIn_), seconds);
    std::fputs(line.c_str(), stderr);
}

// The bar fills by bytes when the inputs' size is known, so that a few
// large inputs show their progress too; else by inputs.
void Progress::draw(bool force) {
    if (!bar_) return;
    auto now = std::chrono::steady_clock::now();
    const bool last = total_ && done_ == *total_;
    // Redraws are held to one per 100 ms, but a bar just cleared and the last input's state are
    // drawn at once.
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && !last) return;
    lastDraw_ = now;
    constexpr std::size_t width = 30;
    const uint64_t seen = bytesIn_ + bytesReading_;
    std::string line = "\r";
    if (total_) {
        std::size_t filled = *total_ == 0 ? width : done_ * width / *total_;
        // The cap keeps filled within width, as width - filled would wrap around; 512 of 2048
        // bytes give 512 * 30 / 2048 = 7 cells. The last input skips this, so the bar ends full
        // even if the byte counts disagree.
        if (totalBytes_ != 0 && !last) filled = std::size_t(std::min(seen, totalBytes_) * width / totalBytes_);
        line += fmt::format("[{:#<{}}{:.<{}}] {}/{}", "", filled, "", width - filled, done_, *total_);
    } else {
        line += fmt::format("{} done", done_);
    }
    if (failed_ != 0) line += fmt::format(", {} failed", failed_);
    line += ", " + bytes_text(seen);
    if (totalBytes_ != 0) line += " of " + bytes_text(totalBytes_);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::clear() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

} // namespace twconv
