// convert_all's native side: the library's Batch on native threads, fed by
// Python with sources and read back by it, result by result.
#pragma once

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <string>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "conversion.h"
#include "kq/batch.h"
#include "source.h"

namespace kq_py {

class BatchRun {
public:
    // Starts the batch's threads (`jobs`, at most kBatchMaxJobs, no more than
    // `count`, the sources to come, when known); they wait for sources.
    BatchRun(const kq::convert::Converter& converter, kq::convert::Options options, unsigned jobs, bool ordered,
             std::optional<std::size_t> count);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // GIL held for both. Sources given together are queued under one lock
    // and wake the threads once.
    void submit(std::vector<std::pair<std::size_t, Source>> sources);
    // Waits, without the GIL, until at least `atLeast` conversions are done
    // or none is left to do; returns the finished ones as (index, result
    // tuple), in input order when ordered, none when nothing was pending.
    pybind11::list take(std::size_t atLeast);
    // Drops what has not started, waits for what has (without the GIL) and
    // ends the threads. Later submits raise.
    void close();

private:
    struct Done {
        std::size_t index;
        std::size_t size; // of the output, as it counts in heldBytes_
        Converted converted;
    };
    // The batch's source: what Python submitted, waited for until closed.
    std::optional<kq::convert::BatchInput> next_input();
    void emitted(kq::convert::BatchItem& item);
    // With mutex_ held: take() has what it waits for, the outputs held reach
    // the bound, or nothing more will come.
    bool take_can_return() const {
        return done_.size() >= wanted_ || heldBytes_ >= kOutputBytesInFlight || submitted_ == finished_;
    }
    // With mutex_ held: a thread may start a conversion.
    bool may_start() const { return closing_ || (!queue_.empty() && heldBytes_ < kOutputBytesInFlight); }

    // Outputs done and not yet passed on to the caller, at most (past it by
    // one output a thread): no thread starts another conversion until
    // take() has taken them. A count of outputs would not do: a few large
    // documents would hold hundreds of MiB.
    static constexpr std::size_t kOutputBytesInFlight = 64 << 20;

    // Larger buffers are freed, and more than a few per thread.
    static constexpr std::size_t kSpareCapacity = 1 << 20;
    static constexpr std::size_t kSparesPerThread = 8;

    const kq::convert::Format format_;
    const std::size_t spareLimit_;
    std::mutex mutex_;
    std::condition_variable inputReady_;
    std::condition_variable doneReady_;
    std::deque<kq::convert::BatchInput> queue_;
    std::vector<std::size_t> indices_;   // Python's index of each input, in the batch's order
    std::map<std::size_t, Source> held_; // released with the GIL held, once taken
    std::vector<Done> done_;
    // Output buffers handed back by take(), for the threads to reuse: a
    // buffer freed by the thread that did not allocate it costs more than
    // the conversion of a small document.
    std::vector<std::string> spare_;
    std::size_t submitted_ = 0;
    std::size_t finished_ = 0;
    std::size_t wanted_ = 1;             // done conversions the waiting take() wants
    // Bytes of the outputs in done_ and of the Python objects the last
    // take() made of them (a str may take two or four bytes a character),
    // which Python yields before it takes again.
    std::size_t heldBytes_ = 0;
    std::size_t doneBytes_ = 0;          // of those, done_'s
    bool closing_ = false;
    std::unique_ptr<kq::convert::BatchSource> source_;
    kq::convert::Batch batch_;
    bool running_ = true;
};

} // namespace kq_py
