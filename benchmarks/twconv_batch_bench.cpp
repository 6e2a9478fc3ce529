// 7. twconv batches of 16 KiB documents, "-t jsonl" to /dev/null, on every
// core: "efficiency" is the rate with -j N over N times the rate with -j 1
// at N = the cores this program may use, paired run by run (target: at
// least 0.7). Run it without taskset.
//
// "decode_efficiency" is the same figure for the module alone, N threads of
// this process decoding the same documents in memory, measured alongside:
// what the machine gives, at that moment, to work that shares nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <thread>
#include <vector>

#include "support/batch_inputs.h"
#include "support/decode.h"
#include "support/documents.h"
#include "support/memory_file.h"
#include "support/paired.h"
#include "support/process.h"

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 16u << 10;
constexpr int kDocuments = 2000;
constexpr int kPairs = 7;

int allowed_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes every document once, `threads` threads taking every threads-th.
bool decode_all(const std::vector<std::string>& docs, int threads) {
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < docs.size(); i += static_cast<size_t>(threads)) {
                MemoryFile file(docs[i]);
                if (decode_document(file.file(), nullptr) != 0) ok = false;
            }
        });
    }
    for (std::thread& w : workers) w.join();
    return ok;
}

void BM_TwconvBatchScaling(benchmark::State& state) {
    if (!std::filesystem::is_regular_file(twconv_path())) {
        state.SkipWithError("skipped: twconv is not built in this build folder");
        return;
    }
    const int cores = allowed_cpus();
    TempDir dir;
    const BatchInputs batch = write_batch(dir.path(), kDocuments, kDocumentSize);
    std::vector<std::string> docs;
    for (int i = 1; i <= batch.count; ++i) docs.push_back(read_file(dir.path() + "/doc" + std::to_string(i) + ".tw"));
    auto command = [&](int jobs) {
        return std::vector<std::string>{twconv_path(), "-j", std::to_string(jobs), "-q", "-t", "jsonl",
                                        "--files-from", batch.list};
    };
    const auto all = command(cores), one = command(1);

    Pairs twconv, decode;
    bool converted = true, decoded = true;
    for (auto _ : state) {
        // Each pair is (-j N, -j 1); Pairs flips the order every pair.
        double tn = twconv.run([&] { converted = run_process(all).ok && converted; },
                               [&] { converted = run_process(one).ok && converted; });
        decode.run([&] { decoded = decode_all(docs, cores) && decoded; },
                   [&] { decoded = decode_all(docs, 1) && decoded; });
        state.SetIterationTime(tn);
    }
    if (!converted || !decoded) {
        state.SkipWithError(!converted ? "twconv -t jsonl failed on the batch" : "a document did not decode");
        return;
    }
    state.counters["efficiency"] = twconv.ratio() / cores;
    state.counters["decode_efficiency"] = decode.ratio() / cores;
    state.counters["docs_per_s"] = kDocuments / twconv.measured_seconds();
    state.counters["docs_per_s_1_job"] = kDocuments / twconv.baseline_seconds();
    state.counters["jobs"] = cores;
}

BENCHMARK(BM_TwconvBatchScaling)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
