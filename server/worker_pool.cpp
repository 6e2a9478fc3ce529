/*
 * Runs submitted tasks on a fixed set of threads. submit() appends to a queue and wakes one
 * thread; run() takes tasks from the front, first in, first out. The queue, busy_ and stopping_
 * are guarded by mutex_.
 */
#include "worker_pool.h"

namespace twserve {

WorkerPool::WorkerPool(unsigned threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    threads_.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // The threads started must end before their std::thread objects go.
        stop_and_join();
        throw;
    }
}

WorkerPool::~WorkerPool() {
    stop_and_join();
}

void WorkerPool::stop_and_join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

// With 4 threads and maxQueued 2, six tasks fit and a seventh is refused until one ends.
bool WorkerPool::submit(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        // A task waits only when every thread is busy: count the idle ones.
        if (tasks_.size() + busy_ >= threads_.size() + maxQueued_) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

bool WorkerPool::full() const {
    std::lock_guard lock(mutex_);
    return tasks_.size() + busy_ >= threads_.size() + maxQueued_;
}

std::size_t WorkerPool::queued() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Reached with no tasks only when stopping, so the queue is drained before a thread ends.
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        lock.unlock();
        // Runs unlocked, so tasks overlap and may call submit(). An exception leaving a task would
        // end the process.
        task();
        // Destroys what the task captured before the lock is taken again.
        task = nullptr;
        lock.lock();
        --busy_;
    }
}

} // namespace twserve
