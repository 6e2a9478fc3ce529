// Waiting for the native threads from a Python call without the GIL, in
// slices, so that a signal (Ctrl-C) reaches Python while a batch runs.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kq_py {

// Returns once `ready()` holds (checked with `mutex` locked); it must stay
// true until the caller acts on it. Raises what a signal handler raised.
template <class Ready>
void wait_interruptibly(std::mutex& mutex, std::condition_variable& changed, Ready ready) {
    using namespace std::chrono_literals;
    for (;;) {
        {
            pybind11::gil_scoped_release unlocked;
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, 100ms, ready)) return;
        }
        if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
    }
}

} // namespace kq_py
