// An output on its way to the destination: into its own file (an output
// folder), into memory while it fits, straight to the destination when its
// input is the first not yet emitted, else into a temporary file within the
// batch's budget; past that, its worker waits for its turn.
#include <fmt/format.h>

#include "batch_impl.h"
#include "batch_names.h"
#include "error_text.h"
#include "kq/support/json_text.h"
#include "kq/support/read_whole.h"
#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace kq::convert {

using detail::BatchSlot;
using detail::input_label;
using kq::support::shown;

bool Batch::Impl::take_chunk(std::size_t i, BatchSlot& s, std::string_view chunk) {
    if (stop_set()) return false;
    if (in_folder()) return to_file(s, chunk);
    if (jsonl()) {
        // Escaped here, on the worker, so that emitting is only copying.
        s.escaped.clear();
        kq::support::append_json_escaped(s.escaped, chunk);
        chunk = s.escaped;
    }
    if (s.streamed) return streamed(i, write_destination(chunk, &s));
    // Memory holds the beginning, a temporary file the rest, in that order.
    if (s.inTemp == 0 && s.memory.size() + chunk.size() <= kBatchMemoryPerOutput) {
        s.memory.append(chunk);
        return true;
    }
    // A record is written only once its content is complete.
    const bool canStream = !jsonl();
    if (canStream && is_head(i, s)) return streamed(i, stream_held(s) && write_destination(chunk, &s));
    if (inTemp.load(std::memory_order_relaxed) + chunk.size() <= kBatchTempBudget && to_temp(s, chunk)) return true;
    // Over the budget, or no temporary file to be had: wait for the turn.
    if (!become_head(i, s)) return false;
    if (canStream) return streamed(i, stream_held(s) && write_destination(chunk, &s));
    if (to_temp(s, chunk)) return true;
    s.fail(Status::OutputError,
           fmt::format("{}: cannot keep the output of {} in a temporary file in {}: {}", destName,
                       input_label(s.input.path), shown(kq::support::temp_dir()), s.error.empty() ? "failed" : s.error));
    return false;
}

// Into the input's own file, in pieces of kBatchMemoryPerOutput.
bool Batch::Impl::to_file(BatchSlot& s, std::string_view chunk) {
    if (!s.memory.empty() || chunk.size() < kBatchMemoryPerOutput) {
        s.memory.append(chunk);
        if (s.memory.size() < kBatchMemoryPerOutput) return true;
        chunk = s.memory;
    }
    if (const int err = kq::support::write_all(s.file->fd(), chunk); err != 0) {
        s.fail(Status::OutputError, shown(s.outputPath) + ": cannot write: " + detail::error_text(err));
        return false;
    }
    s.memory.clear();
    return true;
}

bool Batch::Impl::to_temp(BatchSlot& s, std::string_view chunk) {
    if (s.temp.get() < 0) {
        s.temp.reset(kq::support::unnamed_temp_file(kq::support::temp_dir()));
        if (s.temp.get() < 0) {
            s.error = detail::error_text(errno);
            return false;
        }
    }
    for (std::size_t done = 0; done < chunk.size();) {
        const ssize_t n = ::pwrite(s.temp.get(), chunk.data() + done, chunk.size() - done, off_t(s.inTemp + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s.error = detail::error_text(n < 0 ? errno : EIO);
            return false;
        }
        done += std::size_t(n);
    }
    s.inTemp += chunk.size();
    inTemp.fetch_add(chunk.size(), std::memory_order_relaxed);
    return true;
}

// In order, the first input not yet emitted; as they finish, the one that
// holds the destination.
bool Batch::Impl::is_head(std::size_t i, const BatchSlot& s) const {
    return o.ordered ? head.load(std::memory_order_acquire) == i : s.turn.owns_lock();
}

// Waits for the turn of input i; false when the batch stopped.
bool Batch::Impl::become_head(std::size_t i, BatchSlot& s) {
    if (!o.ordered) {
        if (!s.turn.owns_lock()) s.turn = std::unique_lock(turnMutex);
        return !stop_set();
    }
    std::unique_lock lock(orderMutex);
    changed.wait(lock, [&] { return head.load(std::memory_order_acquire) == i || stop_set(); });
    return !stop_set();
}

// The head input's first output, held so far, goes out; from now on its
// chunks go straight to the destination.
bool Batch::Impl::stream_held(BatchSlot& s) {
    s.streamed = true;
    return write_held(s) && flush_destination(&s);
}

// Writes to the destination (nothing more than a flush when `bytes` is
// empty); a failure stops the batch and, when an input was being written,
// is that input's failure.
bool Batch::Impl::to_destination(std::string_view bytes, bool flush, BatchSlot* failing) {
    try {
        if (!bytes.empty()) dest->write_uncounted(bytes);
        if (flush) dest->flush();
        return true;
    } catch (const detail::OutputError& e) {
        if (failing != nullptr && !failing->failed()) failing->fail(Status::OutputError, e.what());
        stopped.store(true, std::memory_order_relaxed);
        stop();
        return false;
    }
}

// The held output of s (for jsonl escaped already): what is in memory, then
// what went to its temporary file. A failure to read that back is the
// failure of the input.
bool Batch::Impl::write_held(BatchSlot& s) {
    bool ok = write_destination(s.memory, &s);
    s.memory.clear();
    if (ok && s.inTemp != 0) {
        try {
            kq::support::read_whole(s.temp.get(), "a temporary file",
                               [&](std::string_view c) { ok = ok && write_destination(c, &s); });
        } catch (const std::system_error& e) {
            s.fail(Status::OutputError, fmt::format("{}: cannot read back the output of {} from {}: {}", destName,
                                                    input_label(s.input.path), shown(kq::support::temp_dir()),
                                                    e.code().message()));
            ok = false;
        }
        inTemp.fetch_sub(s.inTemp, std::memory_order_relaxed);
        if (::ftruncate(s.temp.get(), 0) != 0) s.temp.reset();
        s.inTemp = 0;
    }
    return ok;
}

} // namespace kq::convert
