// Batches of documents on worker threads, for every front end: inputs from
// a source (a list of paths, a list read as it comes, a callback), in input
// order or as they finish, into one destination (standard output, a file
// replaced whole, each output its own file in a folder no output leaves) or
// handed back in memory, with jsonl records, fail-fast and progress.
//
// Memory and temporary space stay bounded whatever the number of inputs: at
// most four inputs a worker are in flight; each output is held in memory up
// to kBatchMemoryPerOutput, then in an unnamed temporary file, at most
// kBatchTempBudget for the whole batch, past which a worker waits for its
// turn and writes straight through.
#ifndef KQ_BATCH_H
#define KQ_BATCH_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kq/convert.h"

namespace kq::convert {

inline constexpr std::size_t kBatchMemoryPerOutput = 256 * 1024;
inline constexpr uint64_t kBatchTempBudget = 64ull << 20;
inline constexpr unsigned kBatchMaxJobs = 4096;

// One input as a source hands it out.
struct BatchInput {
    Input input;          // what is converted
    std::string path;     // how records, messages and output names call it ("-": standard input)
    std::string error;    // not empty: no input at all (the batch fails it with this line)
    Status errorStatus = Status::InputError; // the status it fails with
    bool late = false;    // not known when the batch began: its outputs are checked one by one
    std::string title;    // a standalone page's title; empty: the options' title or the input's name
    // What an output folder mirrors; empty: `path`. An archive's member
    // "a.zip!/d/x.tw" is mirrored as "a.zip/d/x.tw".
    std::string outputName;
    // The file on disk the input comes from, when `path` names none (an
    // archive's member: the archive): what --skip-existing compares with.
    std::string origin;
    // Not empty: not converted, and why (a symbolic link in a folder); its
    // record says "skipped". Not a failure.
    std::string skipped;
    // What the input's bytes live in while it is in flight (a member's).
    std::shared_ptr<const void> keep;

    static BatchInput from_path(std::string path, bool late = false);
};

// Where a batch takes its inputs. Later sources (archive members, folder
// entries) are sources too.
class BatchSource {
public:
    virtual ~BatchSource() = default;
    // The next input; nothing at the end, or once `stop` is set (a source
    // that waits checks it). Called by one thread at a time. A
    // std::system_error stops the batch (BatchSummary::sourceError).
    virtual std::optional<BatchInput> next(const std::atomic<bool>& stop) = 0;
    // How many inputs there are, when known from the start.
    virtual std::optional<std::size_t> known_count() const { return std::nullopt; }
};

// The paths given.
std::unique_ptr<BatchSource> paths_source(std::vector<std::string> paths);
// The paths given, then those of the list file `list` ("-": standard input;
// empty: none), one a line (or NUL-ended), read as the batch goes: a list
// that never ends is converted as it comes. An entry of PATH_MAX bytes or
// more is an input of its own that fails, and so is a "-" entry when
// standard input is the list or was handed out already. Throws std::system_error naming
// the list when it cannot be opened.
std::unique_ptr<BatchSource> path_list_source(std::vector<std::string> paths, const std::string& list,
                                              bool nulSeparated);
// Whatever `next` returns, until it returns nothing.
std::unique_ptr<BatchSource> callback_source(std::function<std::optional<BatchInput>()> next);

// Archives and folders among a source's inputs, expanded as the batch takes
// them (BatchOptions::expand).
struct ArchiveLimits {
    uint64_t members = 100000;   // members read out of one archive, nested ones included
    uint64_t totalBytes = 0;     // bytes expanded out of one archive; 0: 0.9 x the temporary folder's free space
    uint64_t ratio = 100;        // a member expanded past `ratio` times its compressed bytes
    uint64_t ratioFloor = 64ull << 20; // ... and past this many bytes is refused ("too-large")
};
inline constexpr std::size_t kArchiveMemberInMemory = 256 * 1024; // past it, a member is in an unnamed file

struct BatchExpansion {
    // An input whose bytes are a zip, tar, tar.gz, tar.bz2 or tar.xz is
    // opened and each regular member is an input ("ARCHIVE!/MEMBER"); an
    // archive inside one too, one level deep.
    bool archives = false;
    // A folder among the inputs is walked (sorted by name, byte order; no
    // symbolic link followed), its files and archives taken; without it a
    // folder is an input that fails.
    bool recurse = false;
    // fnmatch patterns on a folder entry's path relative to the folder:
    // with `include`, an entry is taken only when one matches; one that
    // `exclude` matches is left out.
    std::vector<std::string> include, exclude;
    ArchiveLimits limits;
};

struct BatchOptions {
    // Each conversion's options; Format::Jsonl makes one record an input.
    // A path's standalone title is its file name.
    Options convert;
    bool metadataOnly = false; // each input's metadata alone, one JSON object a line
    unsigned jobs = 0;         // worker threads; 0: the cores; never more than the inputs known
    bool ordered = true;       // emitted in input order, else as they finish
    bool failFast = false;     // no further input emitted after the first that fails
    // The destination: `outputFile` (replaced whole, or written through
    // when it is no regular file), else the descriptor `outputFd` (named
    // `outputName`). With `outputDir` each output is a file below it
    // (DIR/ + the path, its extension `outputExtension`), and only jsonl
    // records go to the destination. With `collect`, nothing is written:
    // each output is handed back in BatchItem::content.
    std::string outputFile;
    int outputFd = 1;
    std::string outputName = "standard output";
    std::string outputDir;
    std::string outputExtension = ".txt";
    bool collect = false;
    // With outputDir: an input whose output file is present and not older
    // than it is not converted (its record says "skipped").
    bool skipExisting = false;
    BatchExpansion expand;
    // Called on the converting threads with the bytes an input has read
    // since its last call: for a progress bar. Empty: not called.
    std::function<void(uint64_t bytes)> reading;
};

// An input as it is emitted (in input order when ordered); valid during
// the call that is given it.
struct BatchItem {
    std::size_t index = 0;
    const BatchInput* input = nullptr;
    // The conversion's result; a failure of the batch's own (an output it
    // could not write, an entry that is no input) is in its status and error.
    Result result;
    std::string outputPath;  // with outputDir: the file written
    std::string* content = nullptr; // with collect: the output (may be moved from)
    uint64_t bytesReported = 0; // what `reading` was told of it
    std::string skipped;        // not empty: not converted, and why (not a failure)
};

struct BatchSummary {
    std::size_t taken = 0;      // inputs the source handed out
    std::size_t succeeded = 0;
    bool stopped = false;       // by fail-fast or a failed destination
    std::string sourceError;    // the source failed (one line)
    std::string outputError;    // the destination could not be opened or put in place
    bool outputOpened = true;   // false: nothing ran
};

// The cleanup of a signal handler that ends the process: removes the named
// temporary files of outputs not yet in place (where the file system has no
// unnamed files). Async-signal-safe.
void remove_batch_temporaries() noexcept;
// Makes outputs use short hidden names in their folder even where unnamed
// files exist (for tests of those file systems).
void use_named_temporaries(bool named);

class Batch {
public:
    using Emitted = std::function<void(BatchItem&)>;
    explicit Batch(BatchOptions options);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Checks the inputs known from the start against the outputs: two that
    // would write the same output file, an output that would replace an
    // input. The first problem as one line, or nothing.
    std::optional<std::string> plan(const std::vector<std::string>& paths);
    // After plan(): whether one of those inputs is an archive or a folder
    // that BatchOptions::expand opens (their count then tells nothing).
    bool expands_planned() const;
    // Converts every input of `source` on `converter`, calling `emitted` for
    // each (one call at a time, in input order when ordered), and returns
    // when done. Both must outlive the batch.
    BatchSummary run(const Converter& converter, BatchSource& source, Emitted emitted);
    // The same in the background: wait() returns the summary; stop() makes
    // it start nothing more (a source that waits must be woken by its owner).
    void start(const Converter& converter, BatchSource& source, Emitted emitted);
    void stop();
    BatchSummary wait();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kq::convert

#endif
