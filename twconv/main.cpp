// twconv: converts TotalWord documents through the filter module.
#include <cstdio>
#include <system_error>

#include "batch.h"
#include "codepage.h"
#include "exit_codes.h"
#include "files.h"
#include "options.h"

int main(int argc, char** argv) {
    using namespace twconv;
    ParseResult parsed = parse_options(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const Options& options = *parsed.options;
    remember_umask();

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

    return run_batch(options, std::move(inputs), *CodePage::find(options.codepage));
}
