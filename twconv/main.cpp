// twconv: converts TotalWord documents through the filter module.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "batch.h"
#include "kq/batch.h"
#include "kq/host_options.h"
#include "options.h"
#include "signals.h"

namespace {

// A closed standard descriptor would be taken by the next file twconv opens,
// and output meant for standard output would land in it. Each closed one
// gets /dev/null opened for reading only, so that writing to it fails. In
// ascending order every lower one is open, so the open takes fd itself.
// Returns whether standard input was closed.
bool hold_closed_standard_descriptors() {
    bool stdinClosed = false;
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);
            stdinClosed = stdinClosed || fd == STDIN_FILENO;
        }
    return stdinClosed;
}

} // namespace

int main(int argc, char** argv) {
    using namespace twconv;
    const bool stdinClosed = hold_closed_standard_descriptors();
    ParseResult parsed = parse_options(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    parsed.options->stdinClosed = stdinClosed;
    const Options& options = *parsed.options;
    install_signal_handlers();
    // Outputs as on a file system without unnamed files, for the tests.
    kq::convert::use_named_temporaries(std::getenv("TWCONV_NAMED_TEMPORARIES") != nullptr);
    // The checked KQ_BUFFER_KIB, capped: it overrides the host's own reading.
    if (options.convert.bufferKiB != 0) kq_host_set_buffer_kib(options.convert.bufferKiB);
    return run_batch(options);
}
