#include "batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "exit_codes.h"
#include "files.h"
#include "kq/convert.h"
#include "kq/error.h"
#include "library.h"
#include "output_names.h"
#include "progress.h"

namespace twconv {

namespace {

struct JobResult {
    bool done = false;
    int failure = kExitOk; // kExitInput or kExitOutput
    std::string error;     // one line, naming the file
    uint64_t bytesIn = 0;
    uint64_t charsOut = 0;
    uint64_t ms = 0;
    std::string outputPath; // with --output-dir
    Fd spool;               // the output, waiting for its turn
};

class Batch {
public:
    Batch(const Options& o, std::vector<std::string> inputs, const CodePage& cp)
        : o_(o), inputs_(std::move(inputs)), cp_(cp), identities_(inputs_),
          progress_(inputs_.size(), !o.quiet) {}

    int run();

private:
    // How outputs travel: straight into the one destination, through a
    // temporary file each (copied out in input order), or into files of
    // their own.
    enum class Mode { Direct, Spool, OutputDir };

    bool plan();
    JobResult run_job(std::size_t i, Writer* direct) const;
    void produce(std::size_t i, Writer* direct, JobResult& r) const;
    void emit(std::size_t i, JobResult& r);
    void write_record(std::size_t i, JobResult& r);
    void run_sequential();
    void run_parallel(unsigned threads);
    void fail(int code, const std::string& message) {
        progress_.message(message);
        exit_ = std::max(exit_, code);
    }

    const Options& o_;
    const std::vector<std::string> inputs_;
    const CodePage& cp_;
    const FileIdentities identities_;
    std::unique_ptr<kq::convert::Converter> converter_;
    Mode mode_ = Mode::Spool;
    std::vector<std::string> targets_; // with --output-dir, per input
    std::unique_ptr<OutputTarget> destFile_;
    std::unique_ptr<OutputTree> tree_;   // with --output-dir
    std::vector<std::string> relatives_; // below it, per input
    std::unique_ptr<Writer> dest_;     // standard output or -o
    int destFd_ = -1;                  // dest_'s descriptor
    Progress progress_;
    int exit_ = kExitOk;
    bool stopped_ = false;             // by --fail-fast or a failed destination
    bool destFailed_ = false;          // writing to standard output or -o failed
    std::size_t succeeded_ = 0;
};

// The usage checks that need the inputs: outputs that would collide or land
// on an input. Prints the first problem.
bool Batch::plan() {
    auto usage = [](const std::string& message) {
        std::fprintf(stderr, "twconv: %s\n", message.c_str());
        return false;
    };
    if (!o_.output.empty() && identities_.contains(o_.output))
        return usage(o_.output + ": is an input; refusing to overwrite it");
    if (o_.outputDir.empty()) {
        mode_ = inputs_.size() == 1 && o_.convert.format != Format::Jsonl ? Mode::Direct : Mode::Spool;
        return true;
    }
    mode_ = Mode::OutputDir;
    std::map<std::string, std::size_t> owners;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        relatives_.push_back(mirrored_relative(inputs_[i], output_extension(o_)));
        targets_.push_back(mirrored_output(o_.outputDir, inputs_[i], output_extension(o_)));
        auto [it, fresh] = owners.emplace(targets_[i], i);
        if (!fresh)
            return usage(fmt::format("{} and {} would both be written to {}",
                                     display_name(inputs_[it->second]), display_name(inputs_[i]),
                                     targets_[i]));
        if (identities_.contains(targets_[i]))
            return usage(targets_[i] + ": is an input; refusing to overwrite it");
    }
    return true;
}

int Batch::run() {
    if (!plan()) return kExitUsage;
    try {
        converter_ = std::make_unique<kq::convert::Converter>(o_.modulePath);
    } catch (const kq::ModuleError& e) {
        std::fprintf(stderr, "twconv: %s\n", e.what());
        return kExitModule;
    }
    try {
        if (mode_ == Mode::OutputDir) tree_ = std::make_unique<OutputTree>(o_.outputDir);
        if (mode_ != Mode::OutputDir || o_.convert.format == Format::Jsonl) {
            if (o_.output.empty()) {
                destFd_ = STDOUT_FILENO;
                dest_ = std::make_unique<Writer>(destFd_, "standard output");
            } else {
                destFile_ = std::make_unique<OutputTarget>(o_.output);
                destFd_ = destFile_->fd();
                dest_ = std::make_unique<Writer>(destFd_, o_.output);
            }
        }
    } catch (const OutputError& e) {
        std::fprintf(stderr, "twconv: %s\n", e.what());
        return kExitOutput;
    }

    unsigned threads = o_.jobs != 0 ? o_.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<std::size_t>(threads, inputs_.size()));
    if (threads <= 1) run_sequential();
    else run_parallel(threads);

    // -o gets the outputs of the inputs that converted, unless --fail-fast
    // stopped the batch; a record file is kept whatever the records say.
    try {
        if (dest_ && !destFailed_) dest_->flush();
        bool keep = o_.convert.format == Format::Jsonl || (succeeded_ > 0 && !stopped_);
        if (destFile_ && !destFailed_ && keep) destFile_->commit();
    } catch (const OutputError& e) {
        fail(kExitOutput, e.what());
    }
    progress_.finish(!o_.quiet);
    return exit_;
}

JobResult Batch::run_job(std::size_t i, Writer* direct) const {
    JobResult r;
    auto start = std::chrono::steady_clock::now();
    try {
        produce(i, direct, r);
    } catch (const OutputError& e) {
        r.failure = kExitOutput;
        r.error = e.what();
    } catch (const std::system_error& e) {
        r.failure = kExitInput;
        r.error = e.what();
    } catch (const std::bad_alloc&) {
        r.failure = kExitInput;
        r.error = display_name(inputs_[i]) + ": out of memory";
    }
    if (r.failure != kExitOk) r.spool.reset();
    r.ms = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count());
    r.done = true;
    return r;
}

void Batch::produce(std::size_t i, Writer* direct, JobResult& r) const {
    const std::string& path = inputs_[i];
    const kq::convert::Options options = library_options(o_, path);
    auto convert = [&](int fd, const std::string& name) {
        kq::convert::Result res =
            converter_->convert(kq::convert::Input::path(path), kq::convert::Output::fd(fd, name), options);
        r.bytesIn = res.bytesIn;
        r.charsOut = res.charsOut;
        if (res.ok()) return true;
        r.failure = exit_code(res.status);
        r.error = res.error;
        return false;
    };
    switch (mode_) {
    case Mode::Direct:
        direct->flush();
        convert(destFd_, direct->name());
        break;
    case Mode::Spool: {
        try {
            r.spool = unnamed_temp_file();
        } catch (const std::system_error& e) {
            throw OutputError(std::string("cannot create a temporary file: ") + e.what());
        }
        convert(r.spool.get(), "a temporary file");
        break;
    }
    case Mode::OutputDir: {
        const std::string& target = targets_[i];
        std::unique_ptr<AtomicFile> out = tree_->create(relatives_[i], target);
        if (!convert(out->fd(), target)) return;
        if (identities_.contains(target)) throw OutputError(target + ": is an input; not overwritten");
        out->commit();
        r.outputPath = target;
        break;
    }
    }
}

// Main thread, in input order: messages, records, the spooled output. An
// input whose output could not be written counts as failed.
void Batch::emit(std::size_t i, JobResult& r) {
    if (r.failure != kExitOk) fail(r.failure, r.error);
    if (mode_ == Mode::Direct && r.failure == kExitOutput) destFailed_ = true;
    try {
        if (o_.convert.format == Format::Jsonl) {
            write_record(i, r);
        } else if (mode_ == Mode::Spool && r.failure == kExitOk) {
            read_whole(r.spool.get(), "a temporary file", [&](std::string_view c) { dest_->write(c); });
        }
    } catch (const std::system_error& e) {
        destFailed_ = true;
        progress_.advance(true, r.bytesIn);
        throw OutputError(std::string("cannot read back ") + e.what());
    } catch (const OutputError&) {
        destFailed_ = true;
        progress_.advance(true, r.bytesIn);
        throw;
    }
    progress_.advance(r.failure != kExitOk, r.bytesIn);
    if (r.failure == kExitOk) ++succeeded_;
    r.spool.reset();
}

void Batch::write_record(std::size_t i, JobResult& r) {
    const bool ok = r.failure == kExitOk;
    std::string head = fmt::format(
        "{{\"path\":{},\"status\":\"{}\",\"error\":{},\"bytes_in\":{},\"chars_out\":{},\"ms\":{},",
        json_string(inputs_[i]), ok ? "ok" : "error", ok ? "null" : json_string(r.error), r.bytesIn,
        r.charsOut, r.ms);
    if (mode_ == Mode::OutputDir) {
        dest_->write(head + "\"output_path\":" + (ok ? json_string(r.outputPath) : "null") + "}\n");
        return;
    }
    if (!ok) {
        dest_->write(head + "\"content\":null}\n");
        return;
    }
    dest_->write(head + "\"content\":\"");
    std::string escaped;
    read_whole(r.spool.get(), "a temporary file", [&](std::string_view chunk) {
        escaped.clear();
        append_json_escaped(escaped, chunk);
        dest_->write(escaped);
    });
    dest_->write("\"}\n");
}

void Batch::run_sequential() {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        JobResult r = run_job(i, mode_ == Mode::Direct ? dest_.get() : nullptr);
        try {
            emit(i, r);
        } catch (const OutputError& e) {
            fail(kExitOutput, e.what());
            stopped_ = true;
            return;
        }
        if (r.failure != kExitOk && o_.failFast) {
            stopped_ = true;
            return;
        }
    }
}

// Workers take inputs in order and may run ahead of the main thread, which
// emits in input order, by at most a window of inputs.
void Batch::run_parallel(unsigned threads) {
    const std::size_t n = inputs_.size();
    const std::size_t window = std::size_t(threads) * 4;
    std::vector<JobResult> results(n);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;    // the next input to start
    std::size_t emitted = 0; // inputs emitted so far
    bool stop = false;

    auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= n || next < emitted + window; });
                if (stop || next >= n) return;
                i = next++;
            }
            JobResult r = run_job(i, nullptr);
            {
                std::lock_guard lock(mutex);
                if (r.failure != kExitOk && o_.failFast) stop = true;
                results[i] = std::move(r);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);

    for (std::size_t i = 0; i < n; ++i) {
        JobResult r;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return results[i].done || (stop && i >= next); });
            if (!results[i].done) break; // never started: the batch was stopped
            r = std::move(results[i]);
            emitted = i + 1;
        }
        changed.notify_all();
        bool halt = r.failure != kExitOk && o_.failFast;
        try {
            emit(i, r);
        } catch (const OutputError& e) {
            fail(kExitOutput, e.what());
            halt = true;
        }
        if (halt) {
            stopped_ = true;
            std::lock_guard lock(mutex);
            stop = true;
            break;
        }
    }
    changed.notify_all();
    for (std::thread& t : pool) t.join();
    if (stop) stopped_ = true;
}

} // namespace

int run_batch(const Options& options, std::vector<std::string> inputs, const CodePage& codepage) {
    Batch batch(options, std::move(inputs), codepage);
    return batch.run();
}

std::vector<std::string> read_path_list(const std::string& path, bool nul) {
    const std::string name = path == "-" ? "stdin" : path;
    Fd fd(path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), name);
    const char end = nul ? '\0' : '\n';
    std::vector<std::string> paths;
    std::string current;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), name);
        if (n == 0) break;
        for (ssize_t k = 0; k < n; ++k) {
            if (buffer[k] != end) {
                current += buffer[k];
            } else if (!current.empty()) {
                paths.push_back(std::move(current));
                current.clear();
            }
        }
    }
    if (!current.empty()) paths.push_back(std::move(current));
    return paths;
}

} // namespace twconv
