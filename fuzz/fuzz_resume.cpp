// Resume equivalence: the reads of a straight decode against the same reads
// after the host recorded the position, copied TwSave, dirtied the record,
// put the copy back and sought, and after jumps of a freshly opened document
// to every recorded state. The first bytes choose the host (host_config.h);
// its faults are not used here. Any difference aborts.
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "static_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqrobust::ConfiguredDocument in = kqrobust::parse_input({data, size});
    std::string failure = kqrobust::check_resume(kqfuzz::static_module(), in.config, in.document);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_resume: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
