// A pool of native threads converting many documents: Python submits
// sources and takes back what is done, in whatever order it finished.
#pragma once

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <string>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "conversion.h"
#include "source.h"

namespace kq_py {

class Pool {
public:
    Pool(const kq::convert::Converter& converter, kq::convert::Options options, unsigned jobs);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // GIL held for both. Sources given together are queued under one lock
    // and wake the threads once.
    void submit(std::vector<std::pair<std::size_t, Source>> sources);
    // Waits, without the GIL, until at least `atLeast` conversions are done
    // or none is left to do; returns the finished ones as (index, result
    // tuple), none when nothing was pending. Taking many at a time spares a
    // wake-up of the calling thread per document.
    pybind11::list take(std::size_t atLeast);
    // Drops what has not started, waits for what has (without the GIL) and
    // ends the threads. Later submits raise.
    void close();

private:
    struct Job {
        std::size_t index;
        Source source;
    };
    struct Done {
        std::size_t index;
        Source source; // released with the GIL held, after the conversion
        Converted converted;
        std::exception_ptr failure; // anything the converter threw, raised in take()
    };
    void work();
    // With mutex_ held: take() has what it waits for, or nothing more will come.
    bool take_can_return() const { return done_.size() >= wanted_ || (queue_.empty() && running_ == 0); }

    // Larger buffers are freed, and more than a few per thread.
    static constexpr std::size_t kSpareCapacity = 1 << 20;
    static constexpr std::size_t kSparesPerThread = 8;

    const kq::convert::Converter& converter_;
    const kq::convert::Options options_;
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable doneReady_;
    std::deque<Job> queue_;
    std::vector<Done> done_;
    // Output buffers handed back by take(), for the threads to reuse: a
    // buffer freed by the thread that did not allocate it costs more than
    // the conversion of a small document.
    std::vector<std::string> spare_;
    std::size_t running_ = 0;
    std::size_t wanted_ = 1; // done conversions the waiting take() wants
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kq_py
