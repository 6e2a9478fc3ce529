#include "access_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "kq/support/write_all.h"

namespace twserve {

namespace {

// Request text as the client sent it, with anything unprintable as \xHH: a
// line of the log is always one line.
void append_clean(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b >= 0x7F || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", b);
            out += escape;
        } else {
            out += c;
        }
    }
}

std::string utc_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + n, sizeof text - n, ".%03ldZ", now.tv_nsec / 1000000);
    return text;
}

} // namespace

AccessLog::~AccessLog() {
    if (owned_) ::close(fd_);
}

bool AccessLog::open(const std::string& target, std::string& error) {
    if (target == "-") {
        fd_ = STDOUT_FILENO;
        return true;
    }
    fd_ = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd_ < 0) {
        error = "cannot open the access log " + target + ": " + std::strerror(errno);
        return false;
    }
    owned_ = true;
    target_ = target;
    return true;
}

bool AccessLog::reopen(std::string& error) {
    if (!owned_) return true; // standard output, or no log
    const int fd = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        error = "cannot reopen the access log " + target_ + ": " + std::strerror(errno);
        return false;
    }
    // The descriptor keeps its number: a line being written goes whole to
    // one file or the other.
    std::lock_guard lock(mutex_);
    const bool moved = ::dup2(fd, fd_) >= 0;
    if (!moved) error = "cannot reopen the access log " + target_ + ": " + std::strerror(errno);
    ::close(fd);
    return moved;
}

void AccessLog::write(const AccessRecord& r) {
    if (fd_ < 0) return;
    std::string line = utc_now() + " ";
    append_clean(line, r.client);
    line += " \"";
    append_clean(line, r.method);
    line += ' ';
    append_clean(line, r.path);
    line += "\" ";
    line += r.status ? std::to_string(r.status) : std::string("-");
    line += ' ' + std::to_string(r.bytesIn) + ' ' + std::to_string(r.bytesOut);
    char ms[32];
    std::snprintf(ms, sizeof ms, " %.3fms", static_cast<double>(r.elapsed.count()) / 1000.0);
    line += ms;
    if (!r.format.empty()) {
        line += " format=";
        append_clean(line, r.format);
    }
    line += '\n';
    std::lock_guard lock(mutex_);
    // One write per line: lines of concurrent requests never interleave.
    (void)kq::support::write_all(fd_, line); // a log that cannot be written loses the line
}

} // namespace twserve
