// malloc and free of the test program, in front of the C library's: they
// count what the module asks of the process heap while watching is on, and
// can fail the n-th malloc. Not for sanitizer builds, which bring their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kqtest {

struct HeapControl {
    static constexpr int kMax = 16;
    bool watching = false;
    uint64_t failAt = 0;     // 1-based among the mallocs watched; 0: never
    bool persistent = false; // fail from failAt on
    int mallocs = 0;
    int frees = 0;
    size_t sizes[kMax] = {};
    void* returned[kMax] = {};
    void* freed[kMax] = {};

    void watch() {
        *this = HeapControl{};
        watching = true;
    }
};

HeapControl& heap();

} // namespace kqtest
