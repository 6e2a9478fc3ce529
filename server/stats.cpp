/*
 * Counts requests and bytes as requests end, keeps the latest conversion times in a ring, and
 * renders both as JSON or as Prometheus text. The plain counters are relaxed atomics changed
 * without a lock; the ring, its running count and its sum change together under latencyMutex_.
 * Both renderers take their percentiles from a sorted copy of the ring, and the in-flight and
 * queued figures from the caller's Gauges.
 */
#include "stats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "json_reply.h"

namespace twserve {

Stats::Stats() : start_(std::chrono::steady_clock::now()) {}

// Needs one earlier request_started() for the same request: an unmatched call would wrap the
// unsigned in-flight count below zero.
void Stats::request_ended(unsigned status, uint64_t bytesIn, uint64_t bytesOut,
                          std::chrono::microseconds latency, bool conversion) {
    inFlight_.fetch_sub(1, std::memory_order_relaxed);
    (status >= 200 && status < 300 ? served_ : failed_).fetch_add(1, std::memory_order_relaxed);
    bytesIn_.fetch_add(bytesIn, std::memory_order_relaxed);
    bytesOut_.fetch_add(bytesOut, std::memory_order_relaxed);
    // Conversions that did not end in a 200 stay out of the ring, so failures do not shift the
    // percentiles.
    if (!conversion || status != 200) return;
    const auto us = static_cast<uint64_t>(std::max<int64_t>(0, latency.count()));
    std::lock_guard lock(latencyMutex_);
    // The slot wraps at kWindow: with 1024 times stored, the next one overwrites slot 0, the
    // oldest. A time too long for 32 bits of microseconds (about 71 minutes) is stored as
    // UINT32_MAX, while the sum below takes it whole.
    latencyUs_[conversions_ % kWindow] = static_cast<uint32_t>(std::min<uint64_t>(us, UINT32_MAX));
    ++conversions_;
    latencySumSeconds_ += static_cast<double>(us) / 1e6;
}

Stats::Percentiles Stats::percentiles() const {
    std::vector<uint32_t> window;
    {
        // The lock covers only the copy. The sort runs after it, so it does not hold up requests
        // that are ending.
        std::lock_guard lock(latencyMutex_);
        // Until the ring has filled once, only its first n slots hold times; the zeros behind them
        // would pull the percentiles down.
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(conversions_, kWindow));
        window.assign(latencyUs_.begin(), latencyUs_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    Percentiles p;
    if (window.empty()) return p;
    std::sort(window.begin(), window.end());
    // Adding 0.5 makes the cast round to the nearest rank: with four times, p50 gets index 0.5 * 3
    // + 0.5 = 2, and p90 gets 3.2, cut to 3. The window must not be empty here, as size() - 1
    // would wrap.
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(q * static_cast<double>(window.size() - 1) + 0.5);
        return static_cast<double>(window[i]) / 1000.0;
    };
    p.p50 = at(0.5);
    p.p90 = at(0.9);
    p.p99 = at(0.99);
    p.max = static_cast<double>(window.back()) / 1000.0;
    return p;
}

double Stats::uptime_seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

namespace {

std::string number(double value, int digits = 3) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace

std::string Stats::status_json(const std::string& version, const std::string& module, Gauges g) const {
    const Percentiles p = percentiles();
    std::string out = "{\"version\":" + json_string(version) + ",\"module\":" + json_string(module);
    out += ",\"uptime_seconds\":" + number(uptime_seconds());
    out += ",\"requests\":{\"served\":" + std::to_string(served_.load());
    out += ",\"failed\":" + std::to_string(failed_.load());
    out += ",\"in_flight\":" + std::to_string(g.inFlight);
    out += ",\"queued\":" + std::to_string(g.queued) + "}";
    out += ",\"bytes\":{\"in\":" + std::to_string(bytesIn_.load());
    out += ",\"out\":" + std::to_string(bytesOut_.load()) + "}";
    out += ",\"latency_ms\":{\"p50\":" + number(p.p50) + ",\"p90\":" + number(p.p90);
    out += ",\"p99\":" + number(p.p99) + ",\"max\":" + number(p.max) + "}}\n";
    return out;
}

std::string Stats::metrics_text(const std::string& version, const std::string& module, Gauges g) const {
    const Percentiles p = percentiles();
    uint64_t count = 0;
    double sum = 0;
    {
        // Read under one lock, sum and count belong together. They run from the start of the
        // server, while the quantiles cover the window only.
        std::lock_guard lock(latencyMutex_);
        count = conversions_;
        sum = latencySumSeconds_;
    }
    std::string out;
    const auto metric = [&](const char* name, const char* type, const char* help, const std::string& value) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
        out += std::string(name) + " " + value + "\n";
    };
    out += "# HELP twserve_info The server's and the filter module's versions.\n"
           "# TYPE twserve_info gauge\n";
    out += "twserve_info{version=" + json_string(version) + ",module=" + json_string(module) + "} 1\n";
    metric("twserve_uptime_seconds", "gauge", "Seconds since the server started.", number(uptime_seconds()));
    metric("twserve_requests_served_total", "counter", "Requests answered with a 2xx status.",
           std::to_string(served_.load()));
    metric("twserve_requests_failed_total", "counter", "Requests answered with a 4xx or 5xx status, or cut off.",
           std::to_string(failed_.load()));
    metric("twserve_requests_in_flight", "gauge", "Requests received and not yet answered.",
           std::to_string(g.inFlight));
    metric("twserve_requests_queued", "gauge", "Conversions waiting for a worker.", std::to_string(g.queued));
    metric("twserve_bytes_in_total", "counter", "Request body bytes received.", std::to_string(bytesIn_.load()));
    metric("twserve_bytes_out_total", "counter", "Response body bytes sent.", std::to_string(bytesOut_.load()));
    out += "# HELP twserve_conversion_seconds Latency of successful conversions (recent window).\n"
           "# TYPE twserve_conversion_seconds summary\n";
    // percentiles() gives milliseconds, and six digits keep the microseconds: 1500 us is 1.5 there
    // and 0.001500 here.
    out += "twserve_conversion_seconds{quantile=\"0.5\"} " + number(p.p50 / 1000, 6) + "\n";
    out += "twserve_conversion_seconds{quantile=\"0.9\"} " + number(p.p90 / 1000, 6) + "\n";
    out += "twserve_conversion_seconds{quantile=\"0.99\"} " + number(p.p99 / 1000, 6) + "\n";
    out += "twserve_conversion_seconds_sum " + number(sum, 6) + "\n";
    out += "twserve_conversion_seconds_count " + std::to_string(count) + "\n";
    return out;
}

} // namespace twserve
