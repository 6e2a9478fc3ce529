#include "kq/support/temp_names.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kq::support {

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

extern "C" void remove_and_end(int sig) {
    remove_temp_names();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void remove_temp_names() noexcept {
    for (Slot& s : slots)
        if (s.state.load(std::memory_order_acquire) == 2) ::unlinkat(s.dir, s.name, 0);
}

void remove_temp_names_on_signals() {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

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
    // Every slot taken (thousands of temporaries at once): this one is not
    // removed on a signal, only on the usual paths.
}

void TempName::forget() {
    if (slot_ < 0) return;
    slots[slot_].state.store(0, std::memory_order_release);
    slot_ = -1;
}

} // namespace kq::support
