// 8. twconv's peak resident memory (ru_maxrss of the process):
//
// - BM_BatchPeakRss/N: a batch of N documents of 16 KiB, "-t jsonl" to
//   /dev/null with one job per core (target: at most 64 MiB, for 2,000 and
//   for 20,000 documents).
// - BM_LargeDocumentPeakRss: one 1 GiB document against one of 1 MiB, for
//   each format (target: the same). The formats run at once, each its own
//   process, since time does not matter here.
//
// The documents are streamed by twgen's generator into a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "kq/convert.h"
#include "support/batch_inputs.h"
#include "support/documents.h"
#include "support/process.h"

namespace kqbench {
namespace {

constexpr uint64_t kBatchDocumentSize = 16u << 10;
// Every format twconv offers, from the library's table.
std::vector<std::string> offered_formats() {
    std::vector<std::string> names;
    for (const kq::convert::FormatInfo& f : kq::convert::formats())
        if (f.offered) names.emplace_back(f.name);
    return names;
}

bool have_twconv(benchmark::State& state) {
    if (std::filesystem::is_regular_file(twconv_path())) return true;
    state.SkipWithError("skipped: twconv is not built in this build folder");
    return false;
}

void BM_BatchPeakRss(benchmark::State& state) {
    if (!have_twconv(state)) return;
    TempDir dir;
    const BatchInputs batch = write_batch(dir.path(), static_cast<int>(state.range(0)), kBatchDocumentSize);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (auto _ : state) {
        ProcessRun run = run_process({twconv_path(), "-j", std::to_string(cores), "-q", "-t", "jsonl",
                                      "--files-from", batch.list});
        if (!run.ok) {
            state.SkipWithError("twconv -t jsonl failed on the batch");
            return;
        }
        state.counters["peak_KiB"] = static_cast<double>(run.peakRssKib);
        state.counters["seconds"] = run.seconds;
    }
    state.counters["docs"] = static_cast<double>(batch.count);
    state.counters["jobs"] = cores;
}

void BM_LargeDocumentPeakRss(benchmark::State& state) {
    if (!have_twconv(state)) return;
    TempDir dir;
    const std::string small = dir.path() + "/1MiB.tw", large = dir.path() + "/1GiB.tw";
    write_document(small, 1u << 20);
    write_document(large, 1u << 30);
    const std::vector<std::string> formats = offered_formats();
    auto commands = [&](const std::string& path) {
        std::vector<std::vector<std::string>> c;
        for (const std::string& f : formats) c.push_back({twconv_path(), "-q", "-t", f, path});
        return c;
    };
    for (auto _ : state) {
        const std::vector<ProcessRun> s = run_processes(commands(small)), l = run_processes(commands(large));
        for (size_t i = 0; i < formats.size(); ++i) {
            const std::string& f = formats[i];
            if (!s[i].ok || !l[i].ok) {
                state.counters[f + "_failed"] = 1;
                continue;
            }
            state.counters[f + "_1MiB_KiB"] = static_cast<double>(s[i].peakRssKib);
            state.counters[f + "_1GiB_KiB"] = static_cast<double>(l[i].peakRssKib);
            state.counters[f + "_ratio"] = static_cast<double>(l[i].peakRssKib) / static_cast<double>(s[i].peakRssKib);
        }
    }
}

BENCHMARK(BM_BatchPeakRss)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeDocumentPeakRss)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
