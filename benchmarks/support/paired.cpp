/*
 * Keeps both run times and their ratio for each pair, and reduces them to medians for the
 * benchmark's counters.
 */
#include "paired.h"

#include <algorithm>
#include <sched.h>

namespace kqbench {

// Sorts its own copy, so the caller's values keep their order. An even count averages the middle
// two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void Pairs::add(double measuredSeconds, double baselineSeconds) {
    measuredTimes_.push_back(measuredSeconds);
    baselineTimes_.push_back(baselineSeconds);
    ratios_.push_back(baselineSeconds / measuredSeconds);
}

double Pairs::ratio() const { return median(ratios_); }

void Pairs::report(benchmark::State& state, const std::string& name, double bytes) const {
    // A median of ratios, so it need not equal the quotient of the two MBps counters, which come
    // from separate medians.
    state.counters["ratio"] = ratio();
    state.counters[name + "_MBps"] = bytes / measured_seconds() / 1e6;
    state.counters["baseline_MBps"] = bytes / baseline_seconds() / 1e6;
    state.counters["pairs"] = static_cast<double>(ratios_.size());
    if (!pinned_to_one_cpu()) state.SetLabel("not pinned to one CPU: run under taskset -c N");
}

bool pinned_to_one_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed query counts as not pinned.
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
}

} // namespace kqbench
