// 1. Decode throughput through VwStreamRead against the floor loop over the
// same bytes. "ratio" is the module's throughput as a fraction of the
// floor's (target: at least 0.9 with the default routines).
#include <benchmark/benchmark.h>

#include "support/decode.h"
#include "support/documents.h"
#include "support/floor_loop.h"
#include "support/memory_file.h"
#include "support/paired.h"

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 4u << 20;
constexpr int kPairs = 41;

// counting: the host installs counting routines, and the floor calls the
// same character routine; otherwise the module keeps its default routines
// (SODummy) and the floor calls SODummy.
void BM_DecodeVsFloor(benchmark::State& state, const char* mix, int layouts, bool counting) {
    const std::string& doc = document(kDocumentSize, 1, mix, layouts);
    MemoryFile file(doc);
    Counts counts, floorCounts;
    const CharRoutine routine = counting ? count_char : module_default_routine();
    Pairs pairs;
    int32_t result = 0;
    uint64_t floorCalls = 0;
    for (auto _ : state) {
        double measured = pairs.run(
            [&] {
                file.rewind();
                counts = {};
                result = decode_document(file.file(), counting ? &counts : nullptr);
            },
            [&] { floorCalls = floor_loop(doc, routine, counting ? &floorCounts : nullptr, nullptr); });
        state.SetIterationTime(measured);
    }
    if (result != 0) state.SkipWithError("the document did not decode to the end of its text");
    pairs.report(state, "decode", static_cast<double>(doc.size()));
    state.counters["floor_calls"] = static_cast<double>(floorCalls);
    if (counting) state.counters["module_chars"] = static_cast<double>(counts.chars);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

#define KQ_DECODE(name, mix, layouts, counting)                                           \
    BENCHMARK_CAPTURE(BM_DecodeVsFloor, name, mix, layouts, counting)                     \
        ->Iterations(kPairs)                                                              \
        ->UseManualTime()                                                                 \
        ->Unit(benchmark::kMillisecond)

KQ_DECODE(default_mix_default_routines, "default", 0, false);
KQ_DECODE(default_mix_counting_routines, "default", 0, true);
KQ_DECODE(plain_mix_default_routines, "plain", 0, false);
KQ_DECODE(all_windows_default_routines, "layouts", 996, false);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
