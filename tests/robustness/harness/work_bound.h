// Bounded work. Host-visible steps are output calls plus host Read and Seek
// calls. The format makes a read pass over the input a few times at most
// between two layout reports (each layout report is one SoPutFormat 21): the
// signature scan, the index build, a layout definition, the text with its
// line-start look-ahead (at most nine bytes per line start). So between two
// layout reports, and before the first and after the last, a read makes at
// most kStepsPerByte x (bytes + 1) steps. Every layout report but a read's
// first needs a layout switch line of at least 11 bytes, so a read makes at
// most bytes / 11 + 2 of them. A loop that makes no progress breaks one of
// the two bounds long before a time-out would notice it.
#pragma once

#include <cstdint>

namespace kqrobust {

constexpr uint64_t kStepsPerByte = 64;
constexpr uint64_t kLayoutSwitchBytes = 11;

inline uint64_t max_steps_between_layout_reports(uint64_t bytes) {
    return kStepsPerByte * (bytes + 1);
}

inline uint64_t max_layout_reports_per_read(uint64_t bytes) {
    return bytes / kLayoutSwitchBytes + 2;
}

// A read that stops at a break has consumed at least one byte, so a host
// that reads on after every stop makes at most bytes + 1 stopped reads.
inline uint64_t max_reads(uint64_t bytes) { return bytes + 4; }

} // namespace kqrobust
