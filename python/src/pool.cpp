/*
 * Worker threads move jobs from queue_ through a conversion to done_, and take() empties done_
 * into Python tuples. One mutex guards all the state they share; jobReady_ wakes workers and
 * doneReady_ wakes take(). Workers never need the GIL, so each source travels back with its result
 * to be destroyed by the calling thread.
 */
#include "pool.h"

#include "interruptible_wait.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace py = pybind11;

namespace kq_py {

Pool::Pool(const kq::convert::Converter& converter, kq::convert::Options options, unsigned jobs)
    : converter_(converter), options_(std::move(options)) {
    // With no threads, take() would wait forever on a queue that nobody empties.
    if (jobs == 0) throw py::value_error("jobs must be at least 1");
    threads_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i) threads_.emplace_back([this] { work(); });
}

Pool::~Pool() { close(); }

void Pool::submit(std::vector<std::pair<std::size_t, Source>> sources) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) throw std::logic_error("the pool is closed");
        for (auto& [index, source] : sources) queue_.push_back(Job{index, std::move(source)});
    }
    if (sources.size() == 1) jobReady_.notify_one();
    else jobReady_.notify_all();
}

py::list Pool::take(std::size_t atLeast) {
    {
        std::lock_guard lock(mutex_);
        // With 0 the wait would be over at once, and take() could return an empty list while jobs
        // are still running.
        wanted_ = std::max<std::size_t>(atLeast, 1);
    }
    // Stays true once true: done_ only grows until taken here, and only
    // this thread submits.
    wait_interruptibly(mutex_, doneReady_, [this] { return take_can_return(); });
    std::vector<Done> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(done_);
    }
    py::list taken;
    // Only exceptions arrive here; a conversion that merely failed reports it in its result tuple.
    for (auto& one : finished)
        if (one.failure) std::rethrow_exception(one.failure);
    for (auto& one : finished) taken.append(py::make_tuple(one.index, to_python(one.converted, options_.format)));
    {
        std::lock_guard lock(mutex_);
        // Capacity is tested, not size, because that is the memory kept. Four threads keep at most
        // 32 buffers of up to 1 MiB.
        for (auto& one : finished)
            if (one.converted.content.capacity() <= kSpareCapacity && spare_.size() < kSparesPerThread * threads_.size())
                spare_.push_back(std::move(one.converted.content));
    }
    return taken; // the sources are released here, with the GIL held
}

void Pool::close() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        // Makes a second call harmless, such as the destructor's after an explicit close().
        if (closing_ && threads_.empty()) return;
        closing_ = true;
        // The jobs leave the queue under the lock but are destroyed at the end of the function,
        // when the GIL is held again as their sources require.
        dropped.swap(queue_);
    }
    jobReady_.notify_all();
    {
        py::gil_scoped_release unlocked;
        for (auto& thread : threads_) thread.join();
    }
    threads_.clear();
    std::lock_guard lock(mutex_);
    done_.clear();
}

void Pool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobReady_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return; // closing, nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Counted under the same lock as the pop; otherwise take() could see an empty queue with
        // nothing running and return without this job.
        ++running_;
        std::string buffer;
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        Converted converted;
        std::exception_ptr failure;
        try {
            converted = convert_to_memory(converter_, job.source, options_, std::move(buffer));
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --running_;
        // Stored in the same locked section as the decrement, so a job is always visible as
        // running or as done.
        done_.push_back(Done{job.index, std::move(job.source), std::move(converted), failure});
        if (take_can_return()) doneReady_.notify_one();
    }
}

} // namespace kq_py
