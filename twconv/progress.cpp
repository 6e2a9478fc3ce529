#include "progress.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

namespace twconv {

namespace {

std::string bytes_text(uint64_t n) {
    if (n < 1024) return fmt::format("{} B", n);
    if (n < 1024 * 1024) return fmt::format("{:.1f} KiB", double(n) / 1024);
    if (n < uint64_t(1) << 30) return fmt::format("{:.1f} MiB", double(n) / (1024 * 1024));
    return fmt::format("{:.2f} GiB", double(n) / double(uint64_t(1) << 30));
}

} // namespace

Progress::Progress(std::size_t total, bool bar)
    : total_(total), bar_(bar && total > 1 && ::isatty(STDERR_FILENO) == 1) {}

void Progress::message(const std::string& line) {
    clear();
    std::fprintf(stderr, "twconv: %s\n", line.c_str());
    draw(true);
}

void Progress::advance(bool failed, uint64_t bytesIn) {
    ++done_;
    failed_ += failed;
    bytesIn_ += bytesIn;
    draw(false);
}

void Progress::finish(bool summary) {
    clear();
    if (!summary || total_ <= 1) return;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = fmt::format("twconv: {} inputs: {} converted, {} failed", total_,
                                   done_ - failed_, failed_);
    if (done_ < total_) line += fmt::format(", {} not done", total_ - done_);
    line += fmt::format("; {} in {:.2f} s\n", bytes_text(bytesIn_), seconds);
    std::fputs(line.c_str(), stderr);
}

void Progress::draw(bool force) {
    if (!bar_) return;
    auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && done_ != total_) return;
    lastDraw_ = now;
    constexpr std::size_t width = 30;
    std::size_t filled = total_ == 0 ? width : done_ * width / total_;
    std::string line = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] "
                       + fmt::format("{}/{}", done_, total_);
    if (failed_ != 0) line += fmt::format(", {} failed", failed_);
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
