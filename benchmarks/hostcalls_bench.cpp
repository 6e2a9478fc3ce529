// 5. Host calls per MiB of document (Read, Seek, Tell) at the default
// buffer size. Baselines over the same bytes: the fewest Reads that could
// deliver what the module read, run by run between seeks
// ("reads_per_buffer_full", target at most 1), and the seeks whose target
// was still inside the last Read's bytes ("seeks_inside_buffer", target 0:
// look-ahead inside the buffer never reaches the host).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kq/host_options.h"
#include "support/decode.h"
#include "support/documents.h"
#include "support/memory_file.h"

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 16u << 20;

// Layout switch lines in the text body: each applies a layout, which costs
// a seek to the layout table and one back.
uint64_t switch_lines(const std::string& doc) {
    uint64_t n = 0;
    const size_t end = doc.find("\n..LYT ");
    for (size_t at = doc.find("\n..", 0); at < end; at = doc.find("\n..", at + 1))
        if (doc.compare(at + 1, 8, "..LAYOUT") == 0 || doc.compare(at + 1, 8, "..TWFMT ") == 0) ++n;
    return n;
}

void BM_HostCallsPerMiB(benchmark::State& state, const char* mix, int layouts) {
    kq_host_set_buffer_kib(0);
    ::unsetenv("KQ_BUFFER_KIB");
    const std::string& doc = document(kDocumentSize, 1, mix, layouts);
    MemoryFile file(doc);
    Counts counts;
    int32_t result = 0;
    for (auto _ : state) {
        file.rewind();
        result = decode_document(file.file(), &counts);
    }
    if (result != 0) {
        state.SkipWithError("the document did not decode to the end of its text");
        return;
    }
    const HostCallCounts c = file.counts();
    const double mib = static_cast<double>(doc.size()) / (1 << 20);
    state.counters["Read_per_MiB"] = static_cast<double>(c.reads) / mib;
    state.counters["Seek_per_MiB"] = static_cast<double>(c.seeks) / mib;
    state.counters["Tell_per_MiB"] = static_cast<double>(c.tells) / mib;
    state.counters["GetInfo_per_MiB"] = static_cast<double>(c.getInfos) / mib;
    state.counters["buffer_bytes"] = c.largestRead;
    state.counters["bytes_read_per_byte"] = static_cast<double>(c.bytesDelivered) / static_cast<double>(doc.size());
    state.counters["reads_per_buffer_full"] = static_cast<double>(c.dataReads) / static_cast<double>(c.fewestReads);
    state.counters["reads_at_end_of_input"] = static_cast<double>(c.reads - c.dataReads);
    state.counters["seeks_inside_buffer"] = static_cast<double>(c.seeksIntoLastRead);
    state.counters["switch_lines"] = static_cast<double>(switch_lines(doc));
    state.counters["seeks_per_layout_applied"] = static_cast<double>(c.seeks) / static_cast<double>(switch_lines(doc) + 1);
}

BENCHMARK_CAPTURE(BM_HostCallsPerMiB, default_mix, "default", 0)->Iterations(1);
BENCHMARK_CAPTURE(BM_HostCallsPerMiB, plain_mix, "plain", 0)->Iterations(1);
BENCHMARK_CAPTURE(BM_HostCallsPerMiB, all_windows, "layouts", 996)->Iterations(1);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
