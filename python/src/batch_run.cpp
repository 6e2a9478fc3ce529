#include "batch_run.h"

#include "interruptible_wait.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace py = pybind11;

namespace kq_py {

namespace {

// What Python submits; with the number of sources when Python knows it, so
// that the batch starts no more threads than there are sources.
class SubmittedSource : public kq::convert::BatchSource {
public:
    SubmittedSource(std::function<std::optional<kq::convert::BatchInput>()> next, std::optional<std::size_t> count)
        : next_(std::move(next)), count_(count) {}
    std::optional<kq::convert::BatchInput> next(const std::atomic<bool>&) override { return next_(); }
    std::optional<std::size_t> known_count() const override { return count_; }

private:
    std::function<std::optional<kq::convert::BatchInput>()> next_;
    std::optional<std::size_t> count_;
};

kq::convert::BatchOptions collecting(kq::convert::Options options, unsigned jobs, bool ordered) {
    if (jobs == 0 || jobs > kq::convert::kBatchMaxJobs)
        throw py::value_error("jobs must be from 1 to " + std::to_string(kq::convert::kBatchMaxJobs) + ", not " +
                              std::to_string(jobs));
    kq::convert::BatchOptions batch;
    batch.convert = std::move(options);
    batch.jobs = jobs;
    batch.ordered = ordered;
    batch.collect = true;
    return batch;
}

// The bytes a result's content takes in Python.
std::size_t python_bytes(const py::handle& content) {
    if (PyUnicode_Check(content.ptr()))
        return std::size_t(PyUnicode_GET_LENGTH(content.ptr())) * PyUnicode_KIND(content.ptr());
    if (PyBytes_Check(content.ptr())) return std::size_t(PyBytes_GET_SIZE(content.ptr()));
    return 0;
}

} // namespace

BatchRun::BatchRun(const kq::convert::Converter& converter, kq::convert::Options options, unsigned jobs,
                   bool ordered, std::optional<std::size_t> count)
    : format_(options.format), spareLimit_(kSparesPerThread * std::min<std::size_t>(jobs, count.value_or(jobs))),
      source_(std::make_unique<SubmittedSource>([this] { return next_input(); }, count)),
      batch_(collecting(std::move(options), jobs, ordered)) {
    try {
        batch_.start(converter, *source_, [this](kq::convert::BatchItem& item) { emitted(item); });
    } catch (const std::system_error& e) {
        // Some threads could not be started: those that were wait for
        // sources, and would keep the batch from ending.
        close();
        throw std::runtime_error(std::string("cannot start the batch's threads: ") + e.what());
    }
}

BatchRun::~BatchRun() { close(); }

void BatchRun::submit(std::vector<std::pair<std::size_t, Source>> sources) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) throw std::logic_error("the batch is closed");
        for (auto& [index, source] : sources) {
            kq::convert::BatchInput input;
            input.input = source.input();
            input.title = source.title();
            queue_.push_back(std::move(input));
            indices_.push_back(index);
            held_.emplace(index, std::move(source));
            ++submitted_;
        }
    }
    if (sources.size() == 1) inputReady_.notify_one();
    else inputReady_.notify_all();
}

// On the batch's threads, one at a time.
std::optional<kq::convert::BatchInput> BatchRun::next_input() {
    std::unique_lock lock(mutex_);
    inputReady_.wait(lock, [this] { return may_start(); });
    if (closing_) return std::nullopt;
    kq::convert::BatchInput input = std::move(queue_.front());
    queue_.pop_front();
    return input;
}

// On the batch's threads, one at a time, in input order when ordered.
void BatchRun::emitted(kq::convert::BatchItem& item) {
    Done done{0, 0, {}};
    done.converted.result = std::move(item.result);
    done.converted.content = std::move(*item.content);
    done.converted.metadataJson = kq::convert::metadata_json(done.converted.result.metadata);
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
        *item.content = std::move(spare_.back()); // the slot converts its next input into it
        spare_.pop_back();
    }
    done.index = indices_[item.index];
    done.size = done.converted.content.size();
    heldBytes_ += done.size;
    doneBytes_ += done.size;
    done_.push_back(std::move(done));
    ++finished_;
    if (take_can_return()) doneReady_.notify_one();
}

py::list BatchRun::take(std::size_t atLeast) {
    {
        // What the last take() handed over has been yielded by now.
        std::lock_guard lock(mutex_);
        wanted_ = std::max<std::size_t>(atLeast, 1);
        heldBytes_ = doneBytes_;
    }
    inputReady_.notify_all();
    // Stays true once true: done_ only grows until taken here, and only
    // this thread submits.
    wait_interruptibly(mutex_, doneReady_, [this] { return take_can_return(); });
    std::vector<Done> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(done_);
    }
    py::list taken;
    std::vector<std::string> reusable;
    std::size_t handed = 0;
    for (auto& one : finished) {
        py::tuple result = to_python(one.converted, format_);
        handed += python_bytes(result[5]);
        taken.append(py::make_tuple(one.index, std::move(result)));
        // Each output freed once Python has its copy, not all at the end.
        std::string content = std::move(one.converted.content);
        if (content.capacity() <= kSpareCapacity) reusable.push_back(std::move(content));
    }
    // The sources are released here, with the GIL held.
    std::unique_lock lock(mutex_);
    // Only now: the outputs were held twice while their objects were made.
    for (auto& one : finished) doneBytes_ -= one.size;
    heldBytes_ = doneBytes_ + handed;
    for (auto& one : finished) held_.erase(one.index);
    for (auto& content : reusable) {
        if (spare_.size() >= spareLimit_) break;
        spare_.push_back(std::move(content));
    }
    inputReady_.notify_all();
    return taken;
}

void BatchRun::close() {
    if (!running_) return;
    running_ = false;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    inputReady_.notify_all();
    batch_.stop();
    {
        py::gil_scoped_release unlocked;
        batch_.wait();
    }
    std::lock_guard lock(mutex_);
    done_.clear();
    held_.clear();
}

} // namespace kq_py
