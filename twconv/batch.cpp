/*
 * Runs a conversion over many inputs and reduces the outcome to one exit code. The command-line
 * options become BatchOptions, a source supplies the inputs, and Batch reports each item to a
 * callback that feeds Progress. Problems found before the run return at once with their own code;
 * failures during it are shown, and the highest code wins.
 */
#include "batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "exit_codes.h"
#include "kq/batch.h"
#include "kq/error.h"
#include "library.h"
#include "messages.h"
#include "progress.h"

namespace twconv {

namespace {

// Gives 0 for standard input, for anything that is not a regular file and when stat fails, so such
// inputs add nothing to the progress total.
uint64_t size_of(const std::string& path) {
    struct stat st {};
    return path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

kq::convert::BatchOptions batch_options(const Options& o) {
    kq::convert::BatchOptions b;
    b.convert = o.convert;
    b.metadataOnly = o.metadataOnly;
    b.jobs = o.jobs;
    b.failFast = o.failFast;
    b.outputFile = o.output;
    b.outputFd = STDOUT_FILENO;
    b.outputName = "standard output";
    b.outputDir = o.outputDir;
    b.outputExtension = output_extension(o);
    b.skipExisting = o.skipExisting;
    b.expand = o.expand;
    return b;
}

// The inputs as the list gives them, standard input failing when it was
// closed: the /dev/null held in its place would read as an empty document.
class ClosedStdinSource : public kq::convert::BatchSource {
public:
    explicit ClosedStdinSource(std::unique_ptr<kq::convert::BatchSource> inner) : inner_(std::move(inner)) {}
    std::optional<kq::convert::BatchInput> next(const std::atomic<bool>& stop) override {
        std::optional<kq::convert::BatchInput> in = inner_->next(stop);
        // An error the inner source has already set is kept. The input is still handed on, so the
        // closed stream shows up as an error on that item and the rest of the list continues.
        if (in && in->path == "-" && in->error.empty()) in->error = kClosed;
        return in;
    }
    std::optional<std::size_t> known_count() const override { return inner_->known_count(); }

    static constexpr const char* kClosed = "stdin: Bad file descriptor";

private:
    std::unique_ptr<kq::convert::BatchSource> inner_;
};

// Returns the code it is given, so that a caller can report and leave in one statement.
int print(const std::string& message, int code) {
    std::fprintf(stderr, "twconv: %s\n", message.c_str());
    return code;
}

} // namespace

int run_batch(const Options& o) {
    kq::convert::BatchOptions options = batch_options(o);
    const bool listed = !o.filesFrom.empty();
    uint64_t totalBytes = 0;
    for (const std::string& in : o.inputs) totalBytes += size_of(in);
    // With a list from --files-from the number of inputs is not known yet, so no count is passed.
    Progress progress(listed ? std::nullopt : std::optional(o.inputs.size()), totalBytes, !o.quiet);
    // This must be set before options is moved into the batch. The lambda refers to progress,
    // which is declared before batch and therefore outlives it.
    if (progress.shows_bar()) options.reading = [&progress](uint64_t bytes) { progress.reading(bytes); };

    kq::convert::Batch batch(std::move(options));
    if (auto problem = batch.plan(o.inputs)) return print(*problem, kExitUsage);
    // Archives and folders make the number of inputs unknown until the end.
    if (batch.expands_planned()) progress.count_unknown();
    std::unique_ptr<kq::convert::BatchSource> source;
    // Here the list of names itself would come from the closed stream, so the whole run fails; a
    // "-" among the inputs fails only as an item, through ClosedStdinSource.
    if (o.stdinClosed && o.filesFrom == "-") return print(ClosedStdinSource::kClosed, kExitInput);
    try {
        source = kq::convert::path_list_source(o.inputs, o.filesFrom, o.nulSeparated);
    } catch (const std::system_error& e) {
        return print(shown(e.what()), kExitInput);
    }
    if (o.stdinClosed) source = std::make_unique<ClosedStdinSource>(std::move(source));
    std::unique_ptr<kq::convert::Converter> converter;
    try {
        converter = std::make_unique<kq::convert::Converter>(o.modulePath);
    } catch (const kq::ModuleError& e) {
        return print(e.what(), kExitModule);
    }

    int exit = kExitOk;
    auto fail = [&](int code, const std::string& message) {
        progress.message(message);
        // Keeps the largest code seen: after failures with codes 2 and 1, in either order, the
        // result is 2.
        exit = std::max(exit, code);
    };
    const kq::convert::BatchSummary summary = batch.run(*converter, *source, [&](kq::convert::BatchItem& item) {
        const bool failed = !item.result.ok();
        if (failed) fail(exit_code(item.result.status), item.result.error);
        if (!item.skipped.empty()) progress.skipped();
        // Runs for failed and skipped items too, so the progress covers every item reported.
        progress.advance(failed, item.result.bytesIn, item.bytesReported);
    });
    // If the output was never opened, that error alone decides the exit code. An output error
    // after opening is combined with the item failures instead, and the progress is still
    // finished.
    if (!summary.outputOpened) return print(summary.outputError, kExitOutput);
    if (!summary.outputError.empty()) fail(kExitOutput, summary.outputError);
    if (!summary.sourceError.empty()) fail(kExitInput, summary.sourceError);
    progress.finish(!o.quiet, summary.taken);
    return exit;
}

} // namespace twconv
