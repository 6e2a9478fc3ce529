// Output routines that log every call compactly (no text), answer breaks
// as a HostConfig says, and check what the module passes: user1 and user2
// as installed, SoPutBreak's zero, the fields of every tab-stop record. The
// log also keeps the work bound (work_bound.h) as the steps happen: a read
// that exceeds it aborts the process there, so that a loop without progress
// is caught inside the read, not after a time-out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_config.h"
#include "memory_host_file.h"
#include "tw_module.h"

namespace kqrobust {

struct OutputCall {
    uint16_t routine; // routine id
    int32_t a, b, c, d;
    bool operator==(const OutputCall&) const = default;
};

// The call as the raw trace writes it ("break 1 0", trace_line.h).
std::string to_string(const OutputCall& call);

class CallLog {
public:
    CallLog(const HostConfig& config, const kqtest::MemoryHostFile& file, uint64_t documentBytes)
        : config_(config), file_(file), bytes_(documentBytes) {}
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // All eight routines and the user values on proc (after VwLocalUp).
    void install(const kqtest::TwModule& m, TwProc* proc);

    std::vector<OutputCall> calls;   // since the last clear
    int breaks = 0;                  // kind-1 breaks so far: numbers the next one
    std::string fault;               // the first wrong argument seen, if any

    // Whether the last call was a kind-1 break that this log answered with a stop.
    bool lastStopped = false;
    int stopsInRead = 0;

    // Work of the current read, in host-visible steps (work_bound.h).
    uint64_t layoutReports = 0;
    uint64_t longestStretch = 0; // most steps between two layout reports

    void begin_read();
    // After each step: aborts with "unbounded work" past the bound.
    void check_work();
    uint64_t bytes() const { return bytes_; }

    void note(const OutputCall& call);
    int32_t answer_break(int32_t kind);
    void* user2_tag() { return &breaks; }

private:
    uint64_t steps() const { return stepsBefore_ + calls.size() + file_.readCalls + file_.seekCalls; }

    const HostConfig& config_;
    const kqtest::MemoryHostFile& file_;
    uint64_t bytes_;
    uint64_t stepsBefore_ = 0; // so that steps() keeps counting across clears
    uint64_t stretchStart_ = 0;
};

} // namespace kqrobust
