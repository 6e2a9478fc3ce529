#include "batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "exit_codes.h"
#include "files.h"
#include "kq/convert.h"
#include "kq/error.h"
#include "library.h"
#include "messages.h"
#include "output_names.h"
#include "path_source.h"
#include "progress.h"
#include "record.h"

namespace twconv {

namespace {

using kq::convert::Status;

// What a slot's output in memory and a jsonl chunk's escaped form usually
// need: the library hands the output on in chunks of at most 64 KiB.
constexpr std::size_t kSlotStart = 64 * 1024;

// One input on its way: converted by a worker into memory (a temporary file
// past kMemoryPerOutput) or its own file, then emitted in input order.
// Slots are reused by the inputs that come a window later.
struct Slot {
    PathEntry entry;
    bool done = false;
    int failure = kExitOk;     // kExitInput or kExitOutput
    std::string error;         // one line, naming the file
    kq::convert::Result result; // what the library said
    std::string outputPath;    // with --output-dir
    std::unique_ptr<AtomicFile> file; // with --output-dir, until committed
    std::string memory;        // the output, while it fits
    std::string escaped;       // a jsonl chunk escaped for the record
    std::string record;        // jsonl: the record, or its text before the content
    Fd temp;                   // the rest of it; kept for the next input of the slot
    uint64_t inTemp = 0;
    bool streamed = false;     // its output went straight to the destination
    uint64_t bytesRead = 0;    // as the progress bar was last told

    void reset_for_next() {
        done = false;
        failure = kExitOk;
        error.clear();
        record.clear();
        result = {};
        outputPath.clear();
        file.reset();
        memory.clear();
        if (inTemp != 0 && ::ftruncate(temp.get(), 0) != 0) temp.reset();
        inTemp = 0;
        streamed = false;
        bytesRead = 0;
    }
};

// The device and inode of a path, if it exists.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path) {
    struct stat st {};
    int r = path == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
    if (r != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

uint64_t size_of(const std::string& path) {
    struct stat st {};
    return path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

class Batch {
public:
    explicit Batch(const Options& o) : o_(o) {}
    int run();

private:
    bool plan();
    bool open_destination();
    void work();
    void convert_into(std::size_t i, Slot& s);
    bool take_chunk(std::size_t i, Slot& s, std::string_view chunk);
    bool to_temp(Slot& s, std::string_view chunk);
    bool become_head(std::size_t i);
    // A head input's write to the destination: when it failed, that input
    // is the last one emitted.
    bool streamed(std::size_t i, bool ok) {
        if (!ok) stopAt_.store(i, std::memory_order_relaxed);
        return ok;
    }
    bool stream_held(Slot& s);
    bool to_destination(std::string_view bytes, bool flush, Slot* failing);
    bool write_destination(std::string_view bytes, Slot* failing) { return to_destination(bytes, false, failing); }
    // After each input, so that a failed write is that input's failure.
    bool flush_destination(Slot* failing) { return to_destination({}, true, failing); }
    void finished(std::size_t i);
    void emit(Slot& s);
    std::string record_text(const Slot& s) const;
    void write_record(Slot& s);
    bool write_held(Slot& s);
    // Under orderMutex_, so that no waiter misses it between its test and
    // its sleep.
    void stop() {
        std::lock_guard lock(orderMutex_);
        stop_locked();
    }
    void stop_locked() {
        stop_.store(true, std::memory_order_relaxed);
        changed_.notify_all();
    }
    void fail(int code, const std::string& message) {
        progress_->message(message);
        exit_ = std::max(exit_, code);
    }
    Slot& slot(std::size_t i) { return slots_[i % slots_.size()]; }
    bool jsonl() const { return o_.convert.format == Format::Jsonl && !o_.metadataOnly; }

    const Options& o_;
    std::unique_ptr<PathSource> source_;
    std::unique_ptr<kq::convert::Converter> converter_;
    std::unique_ptr<Progress> progress_;
    std::unique_ptr<OutputTree> tree_;     // with --output-dir
    std::unique_ptr<OutputTarget> target_; // -o
    std::unique_ptr<Writer> dest_;         // standard output or -o
    std::string destName_;
    bool direct_ = false;                  // one input straight into the destination

    // The checks of outputs against inputs and each other.
    std::mutex namesMutex_;
    std::set<std::pair<dev_t, ino_t>> inputIds_;
    std::map<std::string, std::string> owners_; // output path -> the input that writes it
    std::optional<std::pair<dev_t, ino_t>> outputId_; // the file -o names, if it exists
    std::atomic<bool> outputIsInput_{false};        // a listed input is that file

    std::mutex sourceMutex_;
    std::mutex orderMutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t taken_ = 0;                 // inputs handed to workers
    std::size_t emitted_ = 0;               // inputs emitted, in order
    bool emitting_ = false;
    std::atomic<std::size_t> head_{0};      // the input that may write straight through
    std::atomic<uint64_t> inTemp_{0};       // bytes in temporary files
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> stopAt_{SIZE_MAX}; // the input whose output failed the destination

    int exit_ = kExitOk;
    std::size_t succeeded_ = 0;
    std::atomic<bool> stopped_{false};      // by --fail-fast or a failed destination
    std::string listError_;                 // reading --files-from failed
};

// The usage checks of the command line's own inputs: outputs that would
// collide or land on an input. Listed inputs get the same checks one by one.
bool Batch::plan() {
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "twconv: %s\n", message.c_str());
        return false;
    };
    for (const std::string& in : o_.inputs)
        if (auto id = identity(in)) inputIds_.insert(*id);
    if (!o_.output.empty()) outputId_ = identity(o_.output);
    if (outputId_ && inputIds_.count(*outputId_))
        return usage(shown(o_.output) + ": is an input; refusing to overwrite it");
    if (o_.outputDir.empty()) return true;
    for (const std::string& in : o_.inputs) {
        const std::string target = mirrored_output(o_.outputDir, in, output_extension(o_));
        auto [it, fresh] = owners_.emplace(target, in);
        if (!fresh)
            return usage(fmt::format("{} and {} would both be written to {}", input_name(it->second),
                                     input_name(in), shown(target)));
        if (auto id = identity(target); id && inputIds_.count(*id))
            return usage(shown(target) + ": is an input; refusing to overwrite it");
    }
    return true;
}

bool Batch::open_destination() {
    if (!o_.outputDir.empty()) tree_ = std::make_unique<OutputTree>(o_.outputDir);
    if (!o_.outputDir.empty() && !jsonl()) return true;
    try {
        if (o_.output.empty()) {
            dest_ = std::make_unique<Writer>(STDOUT_FILENO, "standard output");
            destName_ = "standard output";
        } else {
            target_ = std::make_unique<OutputTarget>(o_.output);
            destName_ = shown(o_.output);
            dest_ = std::make_unique<Writer>(target_->fd(), destName_);
        }
    } catch (const OutputError& e) {
        std::fprintf(stderr, "twconv: %s\n", e.what());
        return false;
    }
    return true;
}

int Batch::run() {
    if (!plan()) return kExitUsage;
    try {
        source_ = std::make_unique<PathSource>(o_.inputs, o_.filesFrom, o_.nulSeparated);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "twconv: %s\n", shown(e.what()).c_str());
        return kExitInput;
    }
    try {
        converter_ = std::make_unique<kq::convert::Converter>(o_.modulePath);
    } catch (const kq::ModuleError& e) {
        std::fprintf(stderr, "twconv: %s\n", e.what());
        return kExitModule;
    }
    uint64_t totalBytes = 0;
    for (const std::string& in : o_.inputs) totalBytes += size_of(in);
    progress_ = std::make_unique<Progress>(source_->complete() ? std::optional(o_.inputs.size()) : std::nullopt,
                                           totalBytes, !o_.quiet);
    if (!open_destination()) return kExitOutput;
    direct_ = source_->complete() && o_.inputs.size() == 1 && dest_ && !jsonl() && !o_.metadataOnly;

    unsigned threads = o_.jobs != 0 ? o_.jobs : std::max(1u, std::thread::hardware_concurrency());
    if (source_->complete()) threads = unsigned(std::min<std::size_t>(threads, o_.inputs.size()));
    threads = std::max(threads, 1u);
    slots_.resize(std::size_t(threads) * 4);
    // The window's memory is taken here, once: workers growing it as they
    // go would grow and trim their heaps, each under the process's one
    // address-space lock.
    for (Slot& s : slots_) {
        s.memory.reserve(kSlotStart);
        if (jsonl()) s.escaped.reserve(kSlotStart);
    }
    if (threads == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back([this] { work(); });
        for (std::thread& t : pool) t.join();
    }

    // -o gets the outputs of the inputs that converted, unless --fail-fast
    // stopped the batch; a record file is kept whatever the records say.
    const bool destFailed = stopped_ && exit_ == kExitOutput && dest_;
    try {
        if (dest_ && !destFailed) dest_->flush();
        const bool keep = jsonl() || (succeeded_ > 0 && !stopped_);
        if (target_ && !destFailed && keep && !outputIsInput_.load()) target_->commit();
    } catch (const OutputError& e) {
        if (succeeded_ > 0) --succeeded_;
        fail(kExitOutput, e.what());
    }
    if (!listError_.empty()) fail(kExitInput, listError_);
    progress_->finish(!o_.quiet, source_->taken());
    return exit_;
}

// A worker: takes the next input in order, waits for its slot in the
// window, converts it, and emits what is ready when it is the first.
void Batch::work() {
    for (;;) {
        std::optional<PathEntry> entry;
        std::size_t i = 0;
        {
            std::lock_guard lock(sourceMutex_);
            if (stop_.load(std::memory_order_relaxed)) return;
            try {
                entry = source_->next(stop_);
            } catch (const std::system_error& e) {
                listError_ = shown(e.what());
                stop();
                return;
            }
            if (!entry) return;
            std::lock_guard order(orderMutex_);
            i = taken_++;
        }
        {
            std::unique_lock lock(orderMutex_);
            changed_.wait(lock, [&] { return i < emitted_ + slots_.size() || stop_.load(std::memory_order_relaxed); });
            if (stop_.load(std::memory_order_relaxed)) return;
        }
        Slot& s = slot(i);
        s.entry = std::move(*entry);
        convert_into(i, s);
        finished(i);
    }
}

void Batch::convert_into(std::size_t i, Slot& s) {
    const std::string& path = s.entry.path;
    const std::string name = input_name(path);
    auto failed = [&](int code, std::string message) {
        s.failure = code;
        s.error = std::move(message);
    };
    std::string target, relative;
    if (!s.entry.error.empty()) {
        failed(kExitInput, s.entry.error);
    } else if (path.empty()) {
        failed(kExitInput, "an empty path");
    } else if (s.entry.listed && outputId_ && identity(path) == outputId_) {
        // Listed inputs come too late for the usage check: -o is then not written at all.
        failed(kExitOutput, shown(o_.output) + ": is an input; refusing to overwrite it");
        outputIsInput_.store(true, std::memory_order_relaxed);
    } else if (tree_) {
        relative = mirrored_relative(path, output_extension(o_));
        target = mirrored_output(o_.outputDir, path, output_extension(o_));
        if (s.entry.listed) {
            std::lock_guard lock(namesMutex_);
            auto id = identity(path);
            if (id) inputIds_.insert(*id);
            auto [it, fresh] = owners_.emplace(target, path);
            auto targetId = identity(target);
            if (!fresh)
                failed(kExitOutput, fmt::format("{}: would be written again, for {} as for {}", shown(target),
                                                name, input_name(it->second)));
            else if (targetId && inputIds_.count(*targetId))
                failed(kExitOutput, shown(target) + ": is an input; refusing to overwrite it");
        }
    }
    if (s.failure == kExitOk) {
        kq::convert::Options options = library_options(o_, path);
        if (o_.metadataOnly) options.format = Format::Text;
        if (progress_->shows_bar())
            options.progress = [this, &s](uint64_t at) {
                progress_->reading(at - s.bytesRead);
                s.bytesRead = at;
            };
        kq::convert::Input input = kq::convert::Input::path(path);
        input.name = name;
        kq::convert::Result res;
        if (direct_) {
            dest_->flush();
            res = converter_->convert(input, kq::convert::Output::fd(target_ ? target_->fd() : STDOUT_FILENO, destName_),
                                      options);
        } else {
            if (tree_) s.outputPath = target;
            auto chunk = [&, i](std::string_view c) {
                if (o_.metadataOnly) return !stop_.load(std::memory_order_relaxed); // only the metadata is kept
                if (tree_) {
                    try {
                        if (!s.file) s.file = tree_->create(relative, shown(target));
                    } catch (const OutputError& e) {
                        if (s.failure == kExitOk) failed(kExitOutput, e.what());
                        return false;
                    }
                }
                return take_chunk(i, s, c);
            };
            res = converter_->convert(input, kq::convert::Output::callback(chunk, tree_ ? shown(target) : destName_),
                                      options);
        }
        if (!res.ok() && s.failure == kExitOk) failed(exit_code(res.status), res.error);
        s.result = std::move(res);
        if (s.result.ok() && o_.metadataOnly) {
            const std::string line = kq::convert::metadata_json(s.result.metadata) + "\n";
            if (!take_chunk(i, s, line) && s.failure == kExitOk) failed(kExitOutput, destName_ + ": cannot write");
        }
        if (tree_ && s.failure == kExitOk) {
            try {
                if (!s.file) s.file = tree_->create(relative, shown(target));
                if (!s.memory.empty() && ::write(s.file->fd(), s.memory.data(), s.memory.size()) != ssize_t(s.memory.size()))
                    throw OutputError(shown(target) + ": cannot write: " + error_text(errno));
                s.memory.clear();
                if (auto id = identity(target); id && inputIds_.count(*id))
                    throw OutputError(shown(target) + ": is an input; not overwritten");
                if (!o_.failFast) {
                    s.file->commit();
                    s.file.reset();
                }
            } catch (const OutputError& e) {
                failed(kExitOutput, e.what());
            }
        }
    }
    if (s.failure != kExitOk) {
        s.file.reset();
        s.outputPath.clear();
    }
    // Made here, on the worker, so that emitting is only copying.
    if (jsonl() && !tree_) s.record = record_text(s);
}

// The output callback of input i: into its own file (--output-dir), into
// memory while it fits, straight to the destination when it is the first
// input not yet emitted, else into a temporary file within the budget.
bool Batch::take_chunk(std::size_t i, Slot& s, std::string_view chunk) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    if (tree_) {
        if (!s.memory.empty() || chunk.size() < kMemoryPerOutput) {
            s.memory.append(chunk);
            if (s.memory.size() < kMemoryPerOutput) return true;
            chunk = s.memory;
        }
        for (std::size_t done = 0; done < chunk.size();) {
            ssize_t n = ::write(s.file->fd(), chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                s.failure = kExitOutput;
                s.error = shown(s.outputPath) + ": cannot write: " + error_text(n < 0 ? errno : EIO);
                return false;
            }
            done += std::size_t(n);
        }
        s.memory.clear();
        return true;
    }
    if (jsonl()) {
        // Escaped here, on the worker, so that emitting is only copying.
        s.escaped.clear();
        append_json_escaped(s.escaped, chunk);
        chunk = s.escaped;
    }
    if (s.streamed) return streamed(i, write_destination(chunk, &s));
    // Memory holds the beginning, a temporary file the rest, in that order.
    if (s.inTemp == 0 && s.memory.size() + chunk.size() <= kMemoryPerOutput) {
        s.memory.append(chunk);
        return true;
    }
    const bool canStream = !jsonl();
    if (canStream && head_.load(std::memory_order_acquire) == i) return streamed(i, stream_held(s) && write_destination(chunk, &s));
    if (inTemp_.load(std::memory_order_relaxed) + chunk.size() <= kTempBudget && to_temp(s, chunk)) return true;
    // Over the budget, or no temporary file to be had: wait for the turn.
    if (!become_head(i)) return false;
    if (canStream) return streamed(i, stream_held(s) && write_destination(chunk, &s));
    if (to_temp(s, chunk)) return true;
    s.failure = kExitOutput;
    s.error = fmt::format("{}: cannot keep the output of {} in a temporary file in {}: {}", destName_,
                          input_name(s.entry.path), shown(temp_folder()), s.error.empty() ? "failed" : s.error);
    return false;
}

bool Batch::to_temp(Slot& s, std::string_view chunk) {
    if (s.temp.get() < 0) {
        try {
            s.temp = unnamed_temp_file();
        } catch (const std::system_error& e) {
            s.error = e.code().message();
            return false;
        }
    }
    for (std::size_t done = 0; done < chunk.size();) {
        ssize_t n = ::pwrite(s.temp.get(), chunk.data() + done, chunk.size() - done, off_t(s.inTemp + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s.error = error_text(n < 0 ? errno : EIO);
            return false;
        }
        done += std::size_t(n);
    }
    s.inTemp += chunk.size();
    inTemp_.fetch_add(chunk.size(), std::memory_order_relaxed);
    return true;
}

// Waits until input i is the first not emitted; false when the batch stopped.
bool Batch::become_head(std::size_t i) {
    std::unique_lock lock(orderMutex_);
    changed_.wait(lock, [&] { return head_.load(std::memory_order_acquire) == i || stop_.load(std::memory_order_relaxed); });
    return !stop_.load(std::memory_order_relaxed);
}

// The head input's first output, held so far, goes out; from now on its
// chunks go straight to the destination.
bool Batch::stream_held(Slot& s) {
    s.streamed = true;
    return write_held(s) && flush_destination(&s);
}

// Writes to standard output or -o (nothing more than a flush when `bytes`
// is empty); a failure stops the batch and, when an input was being
// written, is that input's failure.
bool Batch::to_destination(std::string_view bytes, bool flush, Slot* failing) {
    try {
        if (!bytes.empty()) dest_->write_uncounted(bytes);
        if (flush) dest_->flush();
        return true;
    } catch (const OutputError& e) {
        if (failing != nullptr && failing->failure == kExitOk) {
            failing->failure = kExitOutput;
            failing->error = e.what();
        }
        stopped_ = true;
        stop();
        return false;
    }
}

// Input i is converted. The worker of the first input not yet emitted
// emits it and every one after it that is ready; others just leave theirs.
void Batch::finished(std::size_t i) {
    std::unique_lock lock(orderMutex_);
    slot(i).done = true;
    if (i != emitted_ || emitting_) return;
    emitting_ = true;
    while ((!stop_.load(std::memory_order_relaxed) || emitted_ == stopAt_.load(std::memory_order_relaxed))
           && emitted_ < taken_ && slot(emitted_).done) {
        Slot& s = slot(emitted_);
        lock.unlock();
        emit(s);
        const bool halt = (s.failure != kExitOk && o_.failFast) || stop_.load(std::memory_order_relaxed);
        s.reset_for_next();
        lock.lock();
        ++emitted_;
        if (halt) {
            stopped_ = true;
            stop_locked();
            break;
        }
    }
    emitting_ = false;
    head_.store(emitted_, std::memory_order_release);
    lock.unlock();
    changed_.notify_all();
}

// In input order: the commit, the record or the output held, the message.
void Batch::emit(Slot& s) {
    if (s.failure == kExitOk && tree_ && s.file) {
        try {
            s.file->commit(); // with --fail-fast only now, in order
        } catch (const OutputError& e) {
            s.failure = kExitOutput;
            s.error = e.what();
            s.outputPath.clear();
        }
    }
    if (jsonl()) write_record(s);
    else if (s.failure == kExitOk && dest_) stream_held(s);
    if (s.failure != kExitOk) fail(s.failure, s.error);
    progress_->advance(s.failure != kExitOk, s.result.bytesIn, s.bytesRead);
    if (s.failure == kExitOk) ++succeeded_;
}

// The record is the library's; twconv's own failures (an entry that is no
// path, an output it could not write) go into it as the library's would.
// The whole record, or for content written apart its text up to the
// content.
std::string Batch::record_text(const Slot& s) const {
    kq::convert::Result result = s.result;
    if (s.failure != kExitOk) {
        if (result.ok()) result.status = s.failure == kExitOutput ? Status::OutputError : Status::InputError;
        result.error = s.error;
    }
    if (tree_) return kq::convert::jsonl_record(s.entry.path, result, std::string_view(s.outputPath));
    if (!result.ok()) return kq::convert::jsonl_record(s.entry.path, result);
    return kq::convert::detail::record_head(s.entry.path, result) + "\"content\":\"";
}

void Batch::write_record(Slot& s) {
    // With --output-dir the commit, just now, may have failed.
    if (tree_) s.record = record_text(s);
    if (tree_ || s.failure != kExitOk) {
        if (write_destination(s.record, &s)) flush_destination(&s);
        return;
    }
    if (!write_destination(s.record, &s)) return;
    // The record is closed even when its content could not all be read
    // back, so that the line stays one JSON object.
    write_held(s);
    if (write_destination("\"," + kq::convert::detail::record_tail(s.result), &s)) flush_destination(&s);
}

// The held output of s (for jsonl escaped already): what is in memory, then
// what went to its temporary file. A failure to read that back is the
// failure of the input.
bool Batch::write_held(Slot& s) {
    bool ok = write_destination(s.memory, &s);
    s.memory.clear();
    if (ok && s.inTemp != 0) {
        try {
            read_whole(s.temp.get(), "a temporary file", [&](std::string_view c) {
                ok = ok && write_destination(c, &s);
            });
        } catch (const std::system_error& e) {
            s.failure = kExitOutput;
            s.error = fmt::format("{}: cannot read back the output of {} from {}: {}", destName_,
                                  input_name(s.entry.path), shown(temp_folder()), e.code().message());
            ok = false;
        }
        inTemp_.fetch_sub(s.inTemp, std::memory_order_relaxed);
        if (::ftruncate(s.temp.get(), 0) != 0) s.temp.reset();
        s.inTemp = 0;
    }
    return ok;
}

} // namespace

int run_batch(const Options& options) {
    Batch batch(options);
    return batch.run();
}

} // namespace twconv
