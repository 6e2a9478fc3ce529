// 3. Batch decoding: documents per second with 1, 2, 4 ... threads up to
// the core count, each thread decoding its own share through the module.
// "efficiency" is the rate with T threads over T times the rate with one,
// paired run by run (target: at least 0.85 at the core count). Run it
// without taskset.
#include <benchmark/benchmark.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "support/decode.h"
#include "support/documents.h"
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

// Seconds for `threads` threads to decode kDocumentsPerThread documents
// each, timed from the moment all of them are ready to go. False in ok when
// a document did not decode to the end of its text.
double run_batch(int threads, std::atomic<bool>& ok) {
    std::latch ready(threads), go(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &ready, &go, &ok] {
            Counts counts;
            ready.count_down();
            go.wait();
            for (int i = 0; i < kDocumentsPerThread; ++i) {
                MemoryFile file(*batch()[static_cast<size_t>((t + i) % kDocuments)]);
                if (decode_document(file.file(), &counts) != 0) ok = false;
            }
            benchmark::DoNotOptimize(counts.checksum);
        });
    }
    ready.wait();
    double s = seconds([&] {
        go.count_down();
        for (std::thread& w : workers) w.join();
    });
    return s;
}

void BM_BatchScaling(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    batch();
    std::atomic<bool> ok{true};
    Pairs pairs;
    int pair = 0;
    for (auto _ : state) {
        double t1 = 0, tn = 0;
        // The order flips every pair, as in Pairs::run.
        if (pair++ % 2 == 0) {
            tn = run_batch(threads, ok);
            t1 = run_batch(1, ok);
        } else {
            t1 = run_batch(1, ok);
            tn = run_batch(threads, ok);
        }
        pairs.add(tn, t1);
        state.SetIterationTime(tn);
    }
    if (!ok) state.SkipWithError("a document did not decode to the end of its text");
    state.counters["efficiency"] = pairs.ratio();
    state.counters["docs_per_s"] = threads * kDocumentsPerThread / pairs.measured_seconds();
    state.counters["docs_per_s_1_thread"] = kDocumentsPerThread / pairs.baseline_seconds();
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
