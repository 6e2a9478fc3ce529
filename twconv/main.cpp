// twconv: converts TotalWord documents through the filter module.
#include <cstdio>
#include <system_error>

#include "batch.h"
#include "codepage.h"
#include "exit_codes.h"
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
    if (options.metadataOnly || options.convert.format == Format::Markdown) {
        std::fprintf(stderr, "twconv: markdown and --metadata come with the conversion library\n");
        return kExitUsage;
    }

    std::vector<std::string> inputs = options.inputs;
    if (!options.filesFrom.empty()) {
        try {
            std::vector<std::string> listed = read_path_list(options.filesFrom, options.nulSeparated);
            inputs.insert(inputs.end(), listed.begin(), listed.end());
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "twconv: %s\n", e.what());
            return kExitInput;
        }
        if (inputs.empty()) return kExitOk; // an empty list: nothing to do
    }

    return run_batch(options, std::move(inputs), *CodePage::find(options.convert.codepage));
}
