// 2. "twconv -t text" throughput, the whole process from start to exit with
// its output to /dev/null, against the floor loop over the same bytes in
// this process (target: at least 0.5). Skipped when the build has no twconv.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

#include "support/documents.h"
#include "support/floor_loop.h"
#include "support/paired.h"

extern char** environ;

namespace kqbench {
namespace {

constexpr uint64_t kDocumentSize = 64u << 20;
constexpr int kPairs = 11;

// Runs twconv -t text on path with standard output to /dev/null; true when
// it exits with 0.
bool convert_to_text(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = KQ_TWCONV_PATH, type = "-t", text = "text", input = path;
    char* argv[] = {program.data(), type.data(), text.data(), input.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_TwconvTextVsFloor(benchmark::State& state) {
    if (!std::filesystem::is_regular_file(KQ_TWCONV_PATH)) {
        state.SkipWithError("skipped: twconv is not built in this build folder");
        return;
    }
    TempDir dir;
    const std::string path = dir.path() + "/doc.tw";
    write_document(path, kDocumentSize);
    std::ifstream in(path, std::ios::binary);
    const std::string doc{std::istreambuf_iterator<char>(in), {}};

    Pairs pairs;
    bool converted = true;
    for (auto _ : state) {
        double measured = pairs.run([&] { converted = converted && convert_to_text(path); },
                                    [&] { floor_loop(doc, module_default_routine(), nullptr, nullptr); });
        state.SetIterationTime(measured);
    }
    if (!converted) {
        state.SkipWithError("twconv -t text failed on a generated document");
        return;
    }
    pairs.report(state, "twconv", static_cast<double>(doc.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK(BM_TwconvTextVsFloor)->Iterations(kPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kqbench

BENCHMARK_MAIN();
