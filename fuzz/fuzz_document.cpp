// A whole document, read the way a host reads it. The first bytes choose the
// host's behaviour (host_config.h): read size, buffer KiB, 64-bit
// positioning, which breaks stop, a failing Read or Seek at call k. A read
// that ends wrongly, unbounded work or a stop without progress aborts.
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "static_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kqrobust::ConfiguredDocument in = kqrobust::parse_input({data, size});
    std::string failure = kqrobust::check_whole_document(kqfuzz::static_module(), in.config, in.document);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_document: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
