/*
 * Runs a conversion on a worker thread and hands its output to Python line by line through a
 * bounded queue. The output callback cuts chunks into lines and waits while the queue is full;
 * taking the lines empties it and wakes the worker. One mutex and condition variable guard the
 * queue and the finished and cancelled flags. The result can be fetched only after the last lines
 * are taken.
 */
#include "block_stream.h"

#include "interruptible_wait.h"

#include <utility>

namespace py = pybind11;

namespace kq_py {

BlockStream::BlockStream(const kq::convert::Converter& converter, kq::convert::Options options,
                         Source source)
    : options_(std::move(options)), source_(std::move(source)) {
    // The converter is captured by reference, so it must outlive the thread.
    thread_ = std::thread([this, &converter] {
        Converted converted;
        std::exception_ptr failure;
        try {
            auto output = kq::convert::Output::callback([this](std::string_view chunk) { return take_chunk(chunk); });
            converted.result = converter.convert(source_.input(), output, options_);
            converted.metadataJson = kq::convert::metadata_json(converted.result.metadata);
            if (!partial_.empty()) push_line(std::move(partial_));
        } catch (...) {
            // An exception leaving the thread function would end the process, so it is kept for
            // result() to rethrow.
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        converted_ = std::move(converted);
        failure_ = failure;
        finished_ = true;
        changed_.notify_all();
    });
}

BlockStream::~BlockStream() { close(); }

// Chunks may end anywhere: "ab\nc" then "d\n" queues "ab" and "cd".
bool BlockStream::take_chunk(std::string_view chunk) {
    for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos;) {
        partial_.append(chunk.substr(0, end));
        push_line(std::move(partial_));
        partial_.clear();
        chunk.remove_prefix(end + 1);
    }
    partial_.append(chunk);
    std::lock_guard lock(mutex_);
    return !cancelled_;
}

void BlockStream::push_line(std::string line) {
    std::unique_lock lock(mutex_);
    // The bound is tested before adding, so a line longer than kQueuedBytes still gets through.
    changed_.wait(lock, [this] { return cancelled_ || queuedBytes_ < kQueuedBytes; });
    if (cancelled_) return;
    queuedBytes_ += line.size();
    lines_.push_back(std::move(line));
    changed_.notify_all();
}

// An empty list means the conversion has ended and no lines are left.
py::list BlockStream::take_lines() {
    // Stays true once true: only this thread takes lines.
    wait_interruptibly(mutex_, changed_, [this] { return !lines_.empty() || finished_; });
    std::deque<std::string> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(lines_);
        queuedBytes_ = 0;
        changed_.notify_all();
    }
    py::list lines;
    for (const auto& line : taken) lines.append(py::str(line));
    return lines;
}

py::tuple BlockStream::result() {
    {
        std::lock_guard lock(mutex_);
        if (!finished_ || !lines_.empty()) throw std::logic_error("the blocks are not all taken yet");
    }
    if (failure_) std::rethrow_exception(failure_);
    return to_python(converted_, options_.format);
}

void BlockStream::close() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    // The mutex is already released here, since the worker needs it to finish.
    py::gil_scoped_release unlocked;
    thread_.join();
}

} // namespace kq_py
