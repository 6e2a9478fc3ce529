// The command line of twconv.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kq/batch.h"
#include "kq/convert.h"
#include "kq/support/option_values.h"

namespace twconv {

using Format = kq::convert::Format;

struct Options {
    std::vector<std::string> inputs; // "-" is standard input
    // What one conversion does: format, code page, page or fragment,
    // command lines, tables, jsonl content, limits, module buffer.
    kq::convert::Options convert;
    bool metadataOnly = false;       // --metadata: the metadata alone, one JSON object per input
    std::string output;              // empty: standard output
    std::string filesFrom;
    bool nulSeparated = false;
    unsigned jobs = 0;               // 0: the number of cores
    std::string outputDir;
    bool failFast = false;
    bool skipExisting = false;       // --skip-existing: inputs whose output file is current are skipped
    // -r, --include, --exclude and the archive limits (archives are always opened).
    kq::convert::BatchExpansion expand;
    bool quiet = false;
    std::string modulePath;          // empty: libkq_tw.so beside libkq_host.so
    bool stdinClosed = false;        // standard input was closed: "-" has nothing to read
};

// Parses argv and checks every value. Prints help or version to standard
// output, or a usage error to standard error, and then gives the exit code
// to leave with; otherwise the options (with --files-from not yet read).
// Warnings (a malformed KQ_BUFFER_KIB) go to standard error.
struct ParseResult {
    std::optional<Options> options;
    int exitCode = 0;
};
ParseResult parse_options(int argc, char** argv);

// The file name extension for the outputs under --output-dir.
const char* output_extension(const Options& options);

// Parsers of option values, shared with twserve; nullopt for a malformed value.
using kq::support::parse_count;
using kq::support::parse_seconds;
using kq::support::parse_size;

// The largest module buffer worth having: each layout application rereads
// the whole buffer, so more only costs.
inline constexpr uint32_t kMaxBufferKiB = 64;

} // namespace twconv
