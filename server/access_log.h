// One line per request: when, who, what, the status, bytes in and out and
// how long it took. Never the Authorization header.
#ifndef TWSERVE_ACCESS_LOG_H
#define TWSERVE_ACCESS_LOG_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace twserve {

struct AccessRecord {
    std::string_view client;
    std::string_view method;
    std::string_view path;
    std::string_view format;      // empty but for conversions
    unsigned status = 0;          // 0: cut off before a response
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    std::chrono::microseconds elapsed{0};
};

class AccessLog {
public:
    AccessLog() = default; // logs nothing
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // "-" is standard output; a file is appended to. False with error set
    // when it cannot be opened.
    bool open(const std::string& target, std::string& error);
    // Opens the file again (after it was moved away, on SIGHUP); the lines
    // go on to the one open before when it cannot be.
    bool reopen(std::string& error);
    void write(const AccessRecord& record);

private:
    std::string target_;
    int fd_ = -1;
    bool owned_ = false;
    std::mutex mutex_;
};

} // namespace twserve

#endif
