// The batch's engine: a window of slots that workers convert into and the
// first of them emits from, in input order (or as they finish).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch_slot.h"
#include "expanding_source.h"
#include "kq/batch.h"
#include "output_target.h"
#include "output_tree.h"
#include "writer.h"

namespace kq::convert {

using FileId = std::pair<dev_t, ino_t>;

struct Batch::Impl {
    explicit Impl(BatchOptions options) : o(std::move(options)) {}

    // batch_plan.cpp: the outputs against the inputs and each other.
    std::optional<std::string> plan(const std::vector<std::string>& paths);
    std::optional<std::pair<Status, std::string>> check_late(const BatchInput& in);
    void record_output(const std::string& target, const std::string& owner);
    static std::string output_name(const std::string& path);
    // How messages call the destination: the output file or the descriptor's name.
    std::string output_label() const;
    bool expands(const std::string& path) const;
    bool output_is_current(const BatchInput& in, const std::string& output) const;

    // batch_run.cpp: the threads and the window.
    void start(const Converter& with, BatchSource& from, Emitted emit);
    BatchSummary finish();
    bool open_destination();
    unsigned worker_count() const;
    void work(std::size_t worker);
    // The next input, its index and, for a late one, what its check refused.
    std::optional<BatchInput> take(std::size_t& index, std::optional<std::pair<Status, std::string>>& refused);
    detail::BatchSlot* wait_for_slot(std::size_t index, std::size_t worker);
    void finished(std::size_t index, detail::BatchSlot& s);
    void finished_unordered(std::size_t index, detail::BatchSlot& s);
    bool prepare(const Converter& with, BatchSource& from, Emitted emit);

    // batch_convert.cpp: one input into its slot.
    void convert_into(std::size_t index, detail::BatchSlot& s);
    bool usable(detail::BatchSlot& s);
    Options options_for(detail::BatchSlot& s) const;
    Result convert_held(std::size_t index, detail::BatchSlot& s, const Options& options,
                        const std::string& relative);
    void put_in_folder(detail::BatchSlot& s, const std::string& relative);
    void collect(detail::BatchSlot& s, const Options& options);

    // batch_holding.cpp: an output held until its turn.
    bool take_chunk(std::size_t index, detail::BatchSlot& s, std::string_view chunk);
    bool to_file(detail::BatchSlot& s, std::string_view chunk);
    bool to_temp(detail::BatchSlot& s, std::string_view chunk);
    bool is_head(std::size_t index, const detail::BatchSlot& s) const;
    bool become_head(std::size_t index, detail::BatchSlot& s);
    bool streamed(std::size_t index, bool ok) {
        if (!ok) stopAt.store(index, std::memory_order_relaxed);
        return ok;
    }
    bool stream_held(detail::BatchSlot& s);
    bool to_destination(std::string_view bytes, bool flush, detail::BatchSlot* failing);
    bool write_destination(std::string_view bytes, detail::BatchSlot* failing) {
        return to_destination(bytes, false, failing);
    }
    // After each input, so that a failed write is that input's failure.
    bool flush_destination(detail::BatchSlot* failing) { return to_destination({}, true, failing); }
    bool write_held(detail::BatchSlot& s);

    // batch_emit.cpp: in order, the commit, the record or the output, the item.
    void emit(std::size_t index, detail::BatchSlot& s);
    static bool item_failed(const detail::BatchSlot& s) { return s.failed() || !s.result.ok(); }
    std::string record_text(const detail::BatchSlot& s) const;
    std::string skipped_record(const detail::BatchSlot& s) const;
    void write_record(detail::BatchSlot& s);
    void write_failed_metadata(detail::BatchSlot& s);

    // Under orderMutex, so that no waiter misses it between its test and
    // its sleep.
    void stop() {
        std::lock_guard lock(orderMutex);
        stop_locked();
    }
    void stop_locked() {
        stopping.store(true, std::memory_order_relaxed);
        changed.notify_all();
    }
    bool stop_set() const { return stopping.load(std::memory_order_relaxed); }
    detail::BatchSlot& slot(std::size_t index) { return slots[index % slots.size()]; }
    bool jsonl() const { return o.convert.format == Format::Jsonl && !o.metadataOnly && !o.collect; }
    bool in_folder() const { return tree != nullptr; }

    const BatchOptions o;
    const Converter* converter = nullptr;
    BatchSource* source = nullptr;
    std::unique_ptr<detail::ExpandingSource> expanding; // around the caller's source, with o.expand
    bool planned = false;                      // plan() was given the inputs known from the start
    bool knownExpands = false;                 // ... and one of them is an archive or a folder walked
    Emitted emitted;
    std::unique_ptr<detail::OutputTree> tree;     // with an output folder
    std::unique_ptr<detail::OutputTarget> outputTarget; // an output file
    std::unique_ptr<detail::Writer> dest;         // the destination's writer
    std::string destName;
    bool direct = false;                          // one input straight into the destination

    // The checks of outputs against inputs and each other.
    std::mutex namesMutex;
    std::set<FileId> inputIds;
    std::map<std::string, std::string> owners; // output path -> the input that writes it
    std::map<FileId, std::string> outputIds;   // a file an output replaces, or wrote -> its input
    std::map<std::string, std::string> plannedNames; // an output's absolute normal path -> its input
    std::optional<FileId> outputId;            // the output file, if it exists, or the descriptor's
    std::atomic<bool> outputIsInput{false};    // a late input is that file

    std::mutex sourceMutex;
    std::mutex orderMutex;
    std::mutex turnMutex;                      // unordered: the destination
    std::condition_variable changed;
    std::vector<detail::BatchSlot> slots;
    std::size_t taken = 0;                     // inputs handed to workers
    std::size_t emittedCount = 0;              // inputs emitted, in order
    bool emitting = false;
    std::atomic<std::size_t> head{0};          // the input that may write straight through
    std::atomic<uint64_t> inTemp{0};           // bytes in temporary files
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> stopAt{SIZE_MAX}; // the input whose output failed the destination
    std::atomic<bool> stopped{false};          // by fail-fast or a failed destination
    bool outputFailed = false;                 // an emitted input's output failed

    BatchSummary summary;
    std::vector<std::thread> pool;
    unsigned workers = 1;
    bool running = false;                      // prepared and not yet finished
};

// The device and inode of a path ("-": standard input), if it exists.
std::optional<FileId> file_identity(const std::string& path);

} // namespace kq::convert
