// 6. The converter against the module's own decode, both pinned to one CPU:
//
// - BM_FormatVsDecode/FORMAT: input MB/s of the whole "twconv -t FORMAT
//   FILE" process writing to /dev/null over the MB/s of the module alone
//   (its default routines, SODummy, and its default buffer) decoding the
//   same document in memory in this process, for each format served with a
//   media type (target: at least 0.7 for text, 0.4 for html, json and
//   markdown).
// - BM_SmallDocumentCost: the time per document of "twconv -j 1 -t jsonl"
//   over a batch of 16 KiB documents, over the module's decode time for the
//   same bytes in memory (target: at most 2).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kq/convert.h"
#include "kq/host_options.h"
#include "support/batch_inputs.h"
#include "support/decode.h"
#include "support/documents.h"
#include "support/memory_file.h"
#include "support/paired.h"
#include "support/process.h"

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 64u << 20; // twgen --size 64M --seed 3
constexpr uint64_t kDocumentSeed = 3;
constexpr int kFormatPairs = 7;
constexpr uint64_t kSmallSize = 16u << 10;
constexpr int kSmallDocuments = 2000;
constexpr int kSmallPairs = 9;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The module's own buffer size, whatever the environment says.
void default_buffer() {
    kq_host_set_buffer_kib(0);
    ::unsetenv("KQ_BUFFER_KIB");
}

struct LargeDocument {
    TempDir dir;
    std::string path = dir.path() + "/doc.tw";
    std::string bytes;
    LargeDocument() {
        write_document(path, kDocumentSize, kDocumentSeed);
        bytes = read_file(path);
    }
};

// A small document, to see whether twconv knows a format.
const std::string& sample_path() {
    static TempDir dir;
    static const std::string path = [] {
        std::string p = dir.path() + "/small.tw";
        write_document(p, 4096);
        return p;
    }();
    return path;
}

const LargeDocument& large_document() {
    static const LargeDocument doc;
    return doc;
}

void BM_FormatVsDecode(benchmark::State& state, const char* format) {
    if (!std::filesystem::is_regular_file(twconv_path())) {
        state.SkipWithError("skipped: twconv is not built in this build folder");
        return;
    }
    if (!run_process({twconv_path(), "-t", format, sample_path()}, "/dev/null", true).ok) {
        state.SkipWithError((std::string("skipped: this twconv has no -t ") + format).c_str());
        return;
    }
    default_buffer();
    const LargeDocument& doc = large_document();
    MemoryFile file(doc.bytes);
    Pairs pairs;
    bool converted = true;
    int32_t result = 0;
    for (auto _ : state) {
        double measured = pairs.run(
            [&] { converted = run_process({twconv_path(), "-t", format, doc.path}).ok && converted; },
            [&] {
                file.rewind();
                result = decode_document(file.file(), nullptr);
            });
        state.SetIterationTime(measured);
    }
    if (!converted) {
        state.SkipWithError((std::string("twconv -t ") + format + " failed on a generated document").c_str());
        return;
    }
    if (result != 0) state.SkipWithError("the document did not decode to the end of its text");
    pairs.report(state, "twconv", static_cast<double>(doc.bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.bytes.size()));
}

void BM_SmallDocumentCost(benchmark::State& state) {
    if (!std::filesystem::is_regular_file(twconv_path())) {
        state.SkipWithError("skipped: twconv is not built in this build folder");
        return;
    }
    default_buffer();
    TempDir dir;
    const BatchInputs batch = write_batch(dir.path(), kSmallDocuments, kSmallSize);
    std::vector<std::string> docs;
    for (int i = 1; i <= batch.count; ++i) docs.push_back(read_file(dir.path() + "/doc" + std::to_string(i) + ".tw"));
    const std::vector<std::string> command = {twconv_path(), "-j", "1", "-q", "-t", "jsonl", "--files-from", batch.list};

    Pairs pairs;
    bool converted = true, decoded = true;
    for (auto _ : state) {
        double measured = pairs.run([&] { converted = run_process(command).ok && converted; },
                                    [&] {
                                        for (const std::string& d : docs) {
                                            MemoryFile file(d);
                                            decoded = decode_document(file.file(), nullptr) == 0 && decoded;
                                        }
                                    });
        state.SetIterationTime(measured);
    }
    if (!converted || !decoded) {
        state.SkipWithError(!converted ? "twconv -j 1 -t jsonl failed on the batch" : "a document did not decode");
        return;
    }
    const double n = batch.count;
    // Time over time: the inverse of the throughput ratio Pairs measures.
    state.counters["cost_ratio"] = 1 / pairs.ratio();
    state.counters["twconv_us_per_doc"] = pairs.measured_seconds() / n * 1e6;
    state.counters["decode_us_per_doc"] = pairs.baseline_seconds() / n * 1e6;
    state.counters["docs"] = n;
    state.counters["pairs"] = static_cast<double>(kSmallPairs);
    if (!pinned_to_one_cpu()) state.SetLabel("not pinned to one CPU: run under taskset -c N");
}

BENCHMARK(BM_SmallDocumentCost)->Iterations(kSmallPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

// One BM_FormatVsDecode/FORMAT for each format that a reader is served (those
// with a media type), from the library's table.
void register_formats() {
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        if (!f.offered || f.mediaType == nullptr) continue;
        benchmark::RegisterBenchmark((std::string("BM_FormatVsDecode/") + f.name).c_str(), BM_FormatVsDecode, f.name)
            ->Iterations(kFormatPairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace
} // namespace kqbench

int main(int argc, char** argv) {
    kqbench::register_formats();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
