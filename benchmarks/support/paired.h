// Ratios measured the same way in every benchmark: many short runs of the
// measured code and of its baseline over the same bytes, alternated (the
// order flips every pair so that neither always runs first), and the
// median of the per-pair ratios, which a slow pair cannot drag.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kqbench {

template <typename F>
double seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values);

class Pairs {
public:
    // Runs one pair: measured and baseline, in the order that this pair's
    // number gives. Returns the measured run's seconds.
    template <typename M, typename B>
    double run(M&& measured, B&& baseline) {
        double m = 0, b = 0;
        if (measuredTimes_.size() % 2 == 0) {
            m = seconds(measured);
            b = seconds(baseline);
        } else {
            b = seconds(baseline);
            m = seconds(measured);
        }
        add(m, b);
        return m;
    }

    void add(double measuredSeconds, double baselineSeconds);

    // Median over the pairs of baseline time / measured time: the measured
    // code's throughput as a fraction of the baseline's.
    double ratio() const;
    double measured_seconds() const { return median(measuredTimes_); }
    double baseline_seconds() const { return median(baselineTimes_); }

    // Sets the counters "ratio", "<name>_MBps" and "baseline_MBps" for
    // `bytes` processed per run.
    void report(benchmark::State& state, const std::string& name, double bytes) const;

private:
    std::vector<double> measuredTimes_, baselineTimes_, ratios_;
};

// True when this process may run on one CPU only, as throughput figures
// should be taken (taskset -c N).
bool pinned_to_one_cpu();

} // namespace kqbench
