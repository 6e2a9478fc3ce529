// A host option service for tests, defined in the test program itself so
// that it takes precedence over libkq_host.so's: it answers option 112 with
// any 32-bit value or fails, and records how it was asked.
#pragma once

#include <cstdint>
#include <vector>

namespace kqtest {

struct OptionCall {
    uint32_t id;
    uint32_t sizeOnEntry; // the size word as the caller set it
    bool operator==(const OptionCall&) const = default;
};

struct OptionServiceControl {
    bool fails = true;    // as the reference host with nothing configured
    int32_t failure = -1; // the nonzero result of a failing call
    uint32_t answer = 0;  // first 32-bit word of the value area on success
    std::vector<OptionCall> calls;

    void answer_kib(uint32_t kib) {
        fails = false;
        answer = kib;
    }
    void fail(int32_t result = -1) {
        fails = true;
        failure = result;
    }
    void reset() { *this = OptionServiceControl{}; }
};

OptionServiceControl& option_service();

// Leaves the option service as a fresh program has it (failing, nothing
// recorded) when a test begins and again when it ends, also when an
// assertion ends it early: a test that configures the service declares one.
struct OptionServiceGuard {
    OptionServiceGuard() { option_service().reset(); }
    ~OptionServiceGuard() { option_service().reset(); }
    OptionServiceGuard(const OptionServiceGuard&) = delete;
    OptionServiceGuard& operator=(const OptionServiceGuard&) = delete;
};

} // namespace kqtest
