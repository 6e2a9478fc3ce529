// The command line of twconv.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace twconv {

enum class Format { Text, Html, Json, Jsonl, Raw };

struct Options {
    std::vector<std::string> inputs; // "-" is standard input
    Format format = Format::Text;
    std::string output;              // empty or "-": standard output
    bool standalone = false;
    int codepage = 437;
    std::string filesFrom;
    bool nulSeparated = false;
    unsigned jobs = 0;               // 0: the number of cores
    std::string outputDir;
    bool failFast = false;
    bool quiet = false;
    std::string modulePath;          // empty: libkq_tw.so beside libkq_host.so
};

// Parses argv. Prints help or version to standard output, or a usage error
// to standard error, and then gives the exit code to leave with; otherwise
// the options (with --files-from not yet read).
struct ParseResult {
    std::optional<Options> options;
    int exitCode = 0;
};
ParseResult parse_options(int argc, char** argv);

// The file name extension for the outputs of a format under --output-dir.
const char* output_extension(Format format);

} // namespace twconv
