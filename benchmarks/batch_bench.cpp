// 3. Batch decoding: documents per second with 1, 2, 4 ... threads up to
// the core count, each thread decoding its own share through the module.
// "efficiency" is the rate with T threads over T times the rate with one,
// paired run by run (target: at least 0.85 at the core count). Run it
// without taskset.
//
// "floor_efficiency" is the same figure for the floor loop over the same
// documents, measured alongside: what the machine gives, at that moment, to
// work that shares nothing. On a machine busy with other work both fall.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "support/decode.h"
#include "support/documents.h"
#include "support/floor_loop.h"
#include "support/memory_file.h"
#include "support/paired.h"

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 256u << 10;
constexpr int kDocuments = 16;       // distinct documents, shared read-only by all threads
constexpr int kDocumentsPerThread = 32;
constexpr int kPairs = 9;

const std::vector<const std::string*>& batch() {
    static const std::vector<const std::string*> docs = [] {
        std::vector<const std::string*> d;
        for (int i = 0; i < kDocuments; ++i) d.push_back(&document(kDocumentSize, 100 + static_cast<uint64_t>(i)));
        return d;
    }();
    return docs;
}

const std::string& nth(int thread, int i) { return *batch()[static_cast<size_t>((thread + i) % kDocuments)]; }

// Seconds for `threads` threads to run work(thread) each, timed from the
// moment all of them are ready to go.
double run_threads(int threads, const std::function<void(int)>& work) {
    std::latch ready(threads), go(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &ready, &go, &work] {
            ready.count_down();
            go.wait();
            work(t);
        });
    }
    ready.wait();
    return seconds([&] {
        go.count_down();
        for (std::thread& w : workers) w.join();
    });
}

void BM_BatchScaling(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    batch();
    std::atomic<bool> ok{true};
    const std::function<void(int)> decodeShare = [&ok](int t) {
        Counts counts;
        for (int i = 0; i < kDocumentsPerThread; ++i) {
            MemoryFile file(nth(t, i));
            if (decode_document(file.file(), &counts) != 0) ok = false;
        }
        benchmark::DoNotOptimize(counts.checksum);
    };
    const std::function<void(int)> floorShare = [](int t) {
        for (int i = 0; i < kDocumentsPerThread; ++i)
            benchmark::DoNotOptimize(floor_loop(nth(t, i), module_default_routine(), nullptr, nullptr));
    };
    Pairs module, floor;
    for (auto _ : state) {
        // Each pair is (T threads, 1 thread); Pairs flips the order every pair.
        double tn = module.run([&] { run_threads(threads, decodeShare); }, [&] { run_threads(1, decodeShare); });
        floor.run([&] { run_threads(threads, floorShare); }, [&] { run_threads(1, floorShare); });
        state.SetIterationTime(tn);
    }
    if (!ok) state.SkipWithError("a document did not decode to the end of its text");
    state.counters["efficiency"] = module.ratio();
    state.counters["floor_efficiency"] = floor.ratio();
    state.counters["docs_per_s"] = threads * kDocumentsPerThread / module.measured_seconds();
    state.counters["docs_per_s_1_thread"] = kDocumentsPerThread / module.baseline_seconds();
    state.counters["threads"] = threads;
}

void thread_counts(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 1; t < cores; t *= 2) b->Arg(t);
    b->Arg(cores);
}

BENCHMARK(BM_BatchScaling)->Apply(thread_counts)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
