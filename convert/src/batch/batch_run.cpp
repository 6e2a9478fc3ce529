// The batch's threads and its window: workers take inputs in order, wait
// for a slot within four inputs a worker of the first not yet emitted,
// convert, and the worker of that first input emits every one that is
// ready. As they finish, each worker has a slot of its own and emits its
// input itself.
#include <algorithm>

#include "batch_impl.h"
#include "kq/support/atomic_file.h"
#include "kq/support/file_error.h"
#include "kq/support/shown_text.h"

namespace kq::convert {

using detail::BatchSlot;

namespace {

// What a slot's output in memory and a jsonl chunk's escaped form usually
// need: the library hands the output on in chunks of at most 64 KiB.
constexpr std::size_t kSlotStart = 64 * 1024;
constexpr std::size_t kSlotsPerWorker = 4;

} // namespace

bool Batch::Impl::open_destination() {
    if (o.collect) return true;
    // New files get their mode now, before any thread creates one.
    kq::support::remember_umask();
    if (!o.outputDir.empty()) tree = std::make_unique<detail::OutputTree>(o.outputDir);
    if (!o.outputDir.empty() && !jsonl()) return true;
    try {
        if (o.outputFile.empty()) {
            destName = o.outputName;
            dest = std::make_unique<detail::Writer>(o.outputFd, destName);
        } else {
            outputTarget = std::make_unique<detail::OutputTarget>(o.outputFile);
            destName = kq::support::shown(o.outputFile);
            dest = std::make_unique<detail::Writer>(outputTarget->fd(), destName);
        }
    } catch (const detail::OutputError& e) {
        summary.outputError = e.what();
        summary.outputOpened = false;
        return false;
    } catch (const kq::support::FileError& e) {
        summary.outputError = e.what();
        summary.outputOpened = false;
        return false;
    }
    return true;
}

unsigned Batch::Impl::worker_count() const {
    unsigned threads = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kBatchMaxJobs);
    if (auto known = source->known_count()) threads = unsigned(std::min<std::size_t>(threads, *known));
    return std::max(threads, 1u);
}

// Opens the destination and lays out the window; false when nothing can run.
bool Batch::Impl::prepare(const Converter& with, BatchSource& from, Emitted emit) {
    converter = &with;
    source = &from;
    if (o.expand.archives || o.expand.recurse) {
        const auto known = planned && !knownExpands ? from.known_count() : std::nullopt;
        expanding = std::make_unique<detail::ExpandingSource>(from, o.expand, known, o.convert.maxBytes);
        source = expanding.get();
    }
    emitted = std::move(emit);
    running = true;
    if (!open_destination()) return false;
    direct = source->known_count() == std::optional<std::size_t>(1) && dest && !jsonl() && !o.metadataOnly;
    workers = worker_count();
    slots.resize(o.ordered ? std::size_t(workers) * kSlotsPerWorker : workers);
    // The window's memory is taken here, once: workers growing it as they
    // go would grow and trim their heaps, each under the process's one
    // address-space lock.
    if (!o.collect)
        for (BatchSlot& s : slots) {
            s.memory.reserve(kSlotStart);
            if (jsonl()) s.escaped.reserve(kSlotStart);
        }
    return true;
}

void Batch::Impl::start(const Converter& with, BatchSource& from, Emitted emit) {
    if (!prepare(with, from, std::move(emit))) return;
    pool.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) pool.emplace_back([this, w] { work(w); });
}

// The output file gets the outputs of the inputs that converted, unless
// fail-fast stopped the batch; a record file is kept whatever the records
// say.
BatchSummary Batch::Impl::finish() {
    for (std::thread& t : pool) t.join();
    pool.clear();
    if (!running) return summary;
    running = false;
    summary.taken = taken;
    summary.stopped = stopped.load();
    if (!summary.outputOpened) return summary;
    const bool destFailed = summary.stopped && outputFailed && dest;
    try {
        if (dest && !destFailed) dest->flush();
        const bool keep = jsonl() || (summary.succeeded > 0 && !summary.stopped);
        if (outputTarget && !destFailed && keep && !outputIsInput.load()) outputTarget->commit();
    } catch (const detail::OutputError& e) {
        if (summary.succeeded > 0) --summary.succeeded;
        summary.outputError = e.what();
    } catch (const kq::support::FileError& e) {
        if (summary.succeeded > 0) --summary.succeeded;
        summary.outputError = e.what();
    }
    return summary;
}

void Batch::Impl::work(std::size_t worker) {
    for (;;) {
        std::size_t i = 0;
        std::optional<std::pair<Status, std::string>> refused;
        std::optional<BatchInput> input = take(i, refused);
        if (!input) return;
        BatchSlot* s = wait_for_slot(i, worker);
        if (s == nullptr) return;
        s->input = std::move(*input);
        if (refused) s->fail(refused->first, std::move(refused->second));
        convert_into(i, *s);
        if (o.ordered) finished(i, *s);
        else finished_unordered(i, *s);
    }
}

// The next input and its index; nothing at the end or once stopped.
std::optional<BatchInput> Batch::Impl::take(std::size_t& index,
                                            std::optional<std::pair<Status, std::string>>& refused) {
    std::lock_guard lock(sourceMutex);
    if (stop_set()) return std::nullopt;
    std::optional<BatchInput> input;
    try {
        input = source->next(stopping);
    } catch (const std::system_error& e) {
        summary.sourceError = kq::support::shown(e.what());
        stop();
        return std::nullopt;
    }
    if (!input) return std::nullopt;
    // Here, in input order, so that which of two inputs is refused never
    // depends on the workers' timing.
    const bool path = input->input.kind != Input::Kind::Path || !input->input.pathName.empty();
    if (in_folder() && input->late && input->error.empty() && input->skipped.empty() && path)
        refused = check_late(*input);
    std::lock_guard order(orderMutex);
    index = taken++;
    return input;
}

// In order, the slot of input i once it is within the window; nothing when
// the batch stopped meanwhile.
BatchSlot* Batch::Impl::wait_for_slot(std::size_t i, std::size_t worker) {
    if (!o.ordered) return &slots[worker];
    std::unique_lock lock(orderMutex);
    changed.wait(lock, [&] { return i < emittedCount + slots.size() || stop_set(); });
    return stop_set() ? nullptr : &slot(i);
}

// Input i is converted. The worker of the first input not yet emitted
// emits it and every one after it that is ready; others just leave theirs.
void Batch::Impl::finished(std::size_t i, BatchSlot& done) {
    std::unique_lock lock(orderMutex);
    done.done = true;
    if (i != emittedCount || emitting) return;
    emitting = true;
    while ((!stop_set() || emittedCount == stopAt.load(std::memory_order_relaxed)) && emittedCount < taken
           && slot(emittedCount).done) {
        const std::size_t index = emittedCount;
        BatchSlot& s = slot(index);
        lock.unlock();
        emit(index, s);
        const bool halt = (item_failed(s) && o.failFast) || s.halts || stop_set();
        s.reset_for_next();
        lock.lock();
        ++emittedCount;
        if (halt) {
            stopped.store(true, std::memory_order_relaxed);
            stop_locked();
            break;
        }
    }
    emitting = false;
    head.store(emittedCount, std::memory_order_release);
    lock.unlock();
    changed.notify_all();
}

// As they finish: the worker emits its own input, holding the destination.
void Batch::Impl::finished_unordered(std::size_t i, BatchSlot& s) {
    if (!s.turn.owns_lock()) s.turn = std::unique_lock(turnMutex);
    if (!stop_set() || stopAt.load(std::memory_order_relaxed) == i) {
        emit(i, s);
        if ((item_failed(s) && o.failFast) || s.halts) {
            stopped.store(true, std::memory_order_relaxed);
            stop();
        }
    }
    s.reset_for_next();
    s.turn.unlock();
}

} // namespace kq::convert
