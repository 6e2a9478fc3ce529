// twgen: writes a generated TotalWord document, or one of the samples.
//
// Exit codes: 0 done; 1 the output could not be written (nothing is left
// behind); 2 usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "kq/support/atomic_file.h"
#include "kq/support/file_error.h"
#include "kq/support/option_values.h"
#include "kq/support/temp_names.h"
#include "twgen/byte_sink.h"
#include "twgen/generator.h"
#include "twgen/mix.h"
#include "twgen/samples.h"

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

// The command line as CLI11 fills it in; the initial values are the defaults. An empty output
// means standard output, an empty sample means a generated document, and layouts 0 lets the
// generator choose by size.
struct Request {
    std::string output;
    std::string size = "64K";
    uint64_t seed = 1;
    std::string mix = "default";
    int layouts = 0;
    std::string sample;
};

// Leaves the sink unflushed, because ByteSink has no flush; callers that pass an FdSink must flush
// it afterwards.
void write_document(const Request& r, twgen::ByteSink& sink) {
    if (!r.sample.empty()) {
        sink.write(twgen::sample_document(r.sample));
        return;
    }
    // The dereference relies on the --size check in main having turned away text that parse_size
    // cannot read. A new default in Request must be readable too.
    twgen::generate(twgen::generator_options(*kq::support::parse_size(r.size), r.seed, r.mix, r.layouts), sink);
}

// A regular file (new or existing) is replaced atomically; anything else
// that exists (a device such as /dev/null, a pipe) is written in place.
void write_to_path(const Request& r) {
    struct stat st;
    // stat follows symbolic links, so a link to a device counts as the device. A path that stat
    // cannot find goes on to the atomic branch.
    if (::stat(r.output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Without O_CREAT or O_TRUNC this opens only what already exists; opening a pipe waits
        // until it has a reader.
        int fd = ::open(r.output.c_str(), O_WRONLY);
        if (fd < 0) throw std::runtime_error(r.output + ": " + std::strerror(errno));
        twgen::FdSink sink(fd, r.output);
        write_document(r, sink);
        sink.flush();
        // close can report a write error that the earlier writes did not, so its result counts as
        // well.
        if (::close(fd) != 0) throw std::runtime_error(r.output + ": " + std::strerror(errno));
        return;
    }
    // The sink must be flushed before sync() and commit(), or the file put in place would lack its
    // buffered tail. Errors from FdSink already carry the file name and pass the FileError handler
    // unchanged.
    try {
        kq::support::AtomicFile file(r.output);
        twgen::FdSink sink(file.fd(), r.output);
        write_document(r, sink);
        sink.flush();
        file.sync();
        file.commit();
    } catch (const kq::support::FileError& e) {
        // twgen's messages name the file and the reason only.
        throw std::runtime_error(r.output + ": " + std::strerror(e.error()));
    }
}

} // namespace

// Settles all usage errors first, then writes to standard output or to the path given. Only
// std::runtime_error is turned into exit code 1 at the end, so bad option values have to be caught
// by the checks during parsing.
int main(int argc, char** argv) {
    kq::support::remember_umask();
    kq::support::remove_temp_names_on_signals();
    CLI::App app{"Writes a TotalWord document: a seeded generated one of any size, streamed in "
                 "constant memory, or one of the bundled samples."};
    app.set_version_flag("--version", "twgen " TWGEN_VERSION);
    app.footer("Mix (--mix):\n" + twgen::mix_help() +
               "\nExit codes: 0 done, 1 the output could not be written, 2 usage error.");
    Request r;
    app.add_option("-o,--output", r.output, "Output file, replaced atomically (default: standard output)");
    auto* size = app.add_option("-s,--size", r.size,
                                "Document size: bytes, or with K, M, G (binary; also KiB, MiB, GiB); "
                                "a size below the smallest possible document gives that one")
                     ->capture_default_str()
                     ->check([](const std::string& text) {
                         // CLI11 takes an empty string from a check as acceptance and anything
                         // else as the error message.
                         return kq::support::parse_size(text) ? std::string() : "not a size: " + text;
                     });
    auto* seed = app.add_option("--seed", r.seed, "Seed: the same seed and options give the same bytes")
                     ->capture_default_str();
    auto* mix = app.add_option("--mix", r.mix, "What the document is made of (see below)")
                    ->capture_default_str()
                    ->check([](const std::string& text) {
                        // std::invalid_argument is not a std::runtime_error, so the handler around
                        // the writing would miss it. Parsing the mix once here makes a bad one a
                        // usage error; generator_options parses it again later.
                        try {
                            twgen::parse_mix(text);
                            return std::string();
                        } catch (const std::invalid_argument& e) {
                            return std::string(e.what());
                        }
                    });
    // The range applies only to a value that is given; without the option, layouts stays 0.
    auto* layouts = app.add_option("--layouts", r.layouts,
                                   "Layouts in the layout table, 1 to 996 (default: one per 4 KiB, at "
                                   "most 24); above 199 every window of 200 layouts is used")
                        ->check(CLI::Range(1, 996));
    std::vector<std::string> names;
    for (std::string_view n : twgen::sample_names()) names.emplace_back(n);
    // The exclusions look at options present on the command line, so the defaults for size, seed
    // and mix do not clash with --sample.
    app.add_option("--sample", r.sample, "Write a bundled sample document instead")
        ->check(CLI::IsMember(names))
        ->excludes(size)
        ->excludes(seed)
        ->excludes(mix)
        ->excludes(layouts);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as ParseError. app.exit prints the text and
        // returns 0 for them; every other CLI11 code becomes 2.
        int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    // Checked before anything is written: a document holds control bytes such as 0x14 and 0x1A,
    // which do not belong on a terminal.
    if (r.output.empty() && ::isatty(STDOUT_FILENO)) {
        std::cerr << "twgen: standard output is a terminal; give -o FILE or redirect it\n";
        return kExitUsage;
    }
    try {
        if (r.output.empty()) {
            twgen::FdSink sink(STDOUT_FILENO, "standard output");
            write_document(r, sink);
            sink.flush();
        } else {
            write_to_path(r);
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "twgen: " << e.what() << "\n";
        return kExitWriteFailed;
    }
    return 0;
}
