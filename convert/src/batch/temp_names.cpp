#include "temp_names.h"

#include "kq/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kq::convert::detail {

namespace {

// A fixed table that a signal handler can read without locks: a slot is
// claimed (1), filled, then published (2); the handler removes published
// names only. Hidden names are short, so a slot is small.
struct Slot {
    std::atomic<int> state{0};
    int dir = -1;
    char name[64] = {};
};
constexpr int kSlots = 4096;
Slot slots[kSlots];

} // namespace

TempName::TempName(int dir, const std::string& name) {
    if (name.size() >= sizeof Slot::name) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        slots[i].dir = dir;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].state.store(2, std::memory_order_release);
        slot_ = i;
        return;
    }
    // Every slot taken (thousands of outputs at once): this one is not
    // removed on a signal, only on the usual paths.
}

void TempName::forget() {
    if (slot_ < 0) return;
    slots[slot_].state.store(0, std::memory_order_release);
    slot_ = -1;
}

} // namespace kq::convert::detail

namespace kq::convert {

void remove_batch_temporaries() noexcept {
    for (detail::Slot& s : detail::slots)
        if (s.state.load(std::memory_order_acquire) == 2) ::unlinkat(s.dir, s.name, 0);
}

} // namespace kq::convert
