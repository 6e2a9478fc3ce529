// A fixed number of threads that run conversions, and a bounded queue of the
// ones waiting for a thread.
#ifndef TWSERVE_WORKER_POOL_H
#define TWSERVE_WORKER_POOL_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace twserve {

class WorkerPool {
public:
    // Throws std::system_error when the system will not start the threads.
    WorkerPool(unsigned threads, std::size_t maxQueued);
    ~WorkerPool(); // runs what is queued, then joins
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a task; false when maxQueued tasks already wait.
    bool submit(std::function<void()> task);
    // Whether a task submitted now would wait beyond the queue's bound.
    bool full() const;
    std::size_t queued() const;

private:
    void run();
    void stop_and_join();

    const std::size_t maxQueued_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace twserve

#endif
