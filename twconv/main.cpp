// twconv: converts TotalWord documents through the filter module.
#include "batch.h"
#include "files.h"
#include "kq/host_options.h"
#include "options.h"

int main(int argc, char** argv) {
    using namespace twconv;
    ParseResult parsed = parse_options(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const Options& options = *parsed.options;
    remember_umask();
    install_signal_handlers();
    // The checked KQ_BUFFER_KIB, capped: it overrides the host's own reading.
    if (options.convert.bufferKiB != 0) kq_host_set_buffer_kib(options.convert.bufferKiB);
    return run_batch(options);
}
