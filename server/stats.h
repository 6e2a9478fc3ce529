// What /status and /metrics report: counters, and latency percentiles over
// the most recent conversions (a fixed window, so memory stays constant).
#ifndef TWSERVE_STATS_H
#define TWSERVE_STATS_H

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace twserve {

struct Gauges {
    uint64_t inFlight = 0;
    uint64_t queued = 0;
};

class Stats {
public:
    Stats();

    void request_started() noexcept { inFlight_.fetch_add(1, std::memory_order_relaxed); }
    // A request ended: its status (0 when the connection was cut before a
    // response), its body and response sizes, and for conversions its latency.
    void request_ended(unsigned status, uint64_t bytesIn, uint64_t bytesOut,
                       std::chrono::microseconds latency, bool conversion);
    uint64_t in_flight() const noexcept { return inFlight_.load(std::memory_order_relaxed); }

    std::string status_json(const std::string& version, const std::string& module, Gauges g) const;
    std::string metrics_text(const std::string& version, const std::string& module, Gauges g) const;

private:
    struct Percentiles {
        double p50 = 0, p90 = 0, p99 = 0, max = 0; // milliseconds
    };
    Percentiles percentiles() const;
    double uptime_seconds() const;

    static constexpr std::size_t kWindow = 1024;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<uint64_t> served_{0}, failed_{0}, inFlight_{0}, bytesIn_{0}, bytesOut_{0};
    mutable std::mutex latencyMutex_;
    std::array<uint32_t, kWindow> latencyUs_{};
    uint64_t conversions_ = 0;
    double latencySumSeconds_ = 0;
};

} // namespace twserve

#endif
