// The spread of the module's decode speed over many processes, for one
// module or several compared in the same minutes.
//
//   kq_bench_decode_spread [--module PATH]... [--runs N] [--decodes D]
//                          [--size BYTES] [--mix MIX]
//
// Each run is a new process (the program itself, as a child) that loads one
// module by path, as a host does, and decodes the document in memory D
// times with the module's default routines; the run's figure is the median
// of its D decodes, in MB/s of thread CPU time (so that time the CPU spent
// on other work does not count). A new process gets a new placement of
// its stack, its libraries and its heap, and a slow placement shows as a
// slow run, which a median over runs would hide. The modules' runs
// alternate (the order flips every round) and all run on the CPUs this
// program may use: pin it with taskset -c N.
//
// For each module the table shows the minimum, the quartiles and the maximum
// of its runs, and the share of slow runs: runs below 0.9 of the median of
// every run of every module. Without --module the module of this build is
// measured; give --module twice (e.g. an older build's libkq_tw.so and
// this one) to compare two.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kq/module.h"
#include "support/documents.h"
#include "support/memory_file.h"
#include "support/paired.h"
#include "support/process.h"

namespace kqbench {
namespace {

constexpr double kSlowShare = 0.9; // a run below this share of the overall median is slow

struct Options {
    std::vector<std::string> modules;
    int runs = 40;
    int decodes = 9;
    uint64_t size = 4u << 20;
    std::string mix = "default";
};

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One document through the module's routine table, the way a host drives it.
int32_t decode_once(const kq::Routines& r, HostFile* file) {
    TwProc* proc = r.allocProc();
    if (proc == nullptr) return -2;
    TwStream* stream = nullptr;
    r.localUp(file, &stream, proc);
    if (stream == nullptr) {
        r.freeProc(proc);
        return -2;
    }
    StreamInfo info{};
    r.streamOpen(nullptr, nullptr, nullptr, &info, proc);
    const int32_t result = r.streamRead(stream, proc);
    HostFile* back = nullptr;
    r.localDown(stream, &back);
    r.freeProc(proc);
    return result;
}

// The child: prints the median MB/s of its decodes, or fails.
int child(const Options& o, const std::string& path) {
    const kq::Module module(path);
    const std::string& doc = document(o.size, 1, o.mix.c_str());
    MemoryFile file(doc);
    std::vector<double> speeds;
    for (int i = 0; i < o.decodes; ++i) {
        file.rewind();
        const double start = thread_seconds();
        const int32_t result = decode_once(module.routines(), file.file());
        const double seconds = thread_seconds() - start;
        if (result != 0) {
            std::fprintf(stderr, "%s: the document did not decode to the end of its text\n", path.c_str());
            return 1;
        }
        speeds.push_back(static_cast<double>(doc.size()) / seconds / 1e6);
    }
    std::printf("%.3f\n", median(speeds));
    return 0;
}

// The value at fraction q of the sorted values (nearest rank).
double quantile(const std::vector<double>& sorted, double q) {
    const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[at];
}

int parent(const Options& o, const std::string& self) {
    const TempDir dir;
    const std::string output = dir.path() + "/run.txt";
    std::vector<std::vector<double>> speeds(o.modules.size());
    for (int round = 0; round < o.runs; ++round) {
        for (std::size_t k = 0; k < o.modules.size(); ++k) {
            const std::size_t m = round % 2 == 0 ? k : o.modules.size() - 1 - k;
            const ProcessRun run = run_process({self, "--child", o.modules[m], "--decodes", std::to_string(o.decodes),
                                                "--size", std::to_string(o.size), "--mix", o.mix},
                                               output);
            double speed = 0;
            std::ifstream in(output);
            if (!run.ok || !(in >> speed)) {
                std::fprintf(stderr, "a run of %s failed\n", o.modules[m].c_str());
                return 1;
            }
            speeds[m].push_back(speed);
        }
    }
    std::vector<double> all;
    for (const auto& s : speeds) all.insert(all.end(), s.begin(), s.end());
    const double overall = median(all);
    std::printf("%d runs of %d decodes per module, %llu bytes (%s mix)%s\n", o.runs, o.decodes,
                static_cast<unsigned long long>(o.size), o.mix.c_str(),
                pinned_to_one_cpu() ? "" : "; not pinned to one CPU: run under taskset -c N");
    std::printf("MB/s of thread CPU time; slow: below %.1f of the median of every run (%.1f MB/s)\n", kSlowShare,
                overall);
    std::printf("%8s %8s %8s %8s %8s %6s %8s  module\n", "min", "q1", "median", "q3", "max", "slow", "/first");
    const double first = median(speeds[0]);
    for (std::size_t m = 0; m < o.modules.size(); ++m) {
        std::vector<double> s = speeds[m];
        std::sort(s.begin(), s.end());
        const auto slow = std::count_if(s.begin(), s.end(), [&](double v) { return v < kSlowShare * overall; });
        std::printf("%8.1f %8.1f %8.1f %8.1f %8.1f %5.0f%% %8.3f  %s\n", s.front(), quantile(s, 0.25),
                    quantile(s, 0.5), quantile(s, 0.75), s.back(),
                    100.0 * static_cast<double>(slow) / static_cast<double>(s.size()), median(s) / first,
                    o.modules[m].c_str());
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: kq_bench_decode_spread [--module PATH]... [--runs N] [--decodes D] "
                         "[--size BYTES] [--mix MIX]\n");
    return 2;
}

} // namespace
} // namespace kqbench

int main(int argc, char** argv) {
    using namespace kqbench;
    Options o;
    std::string childModule;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--module") o.modules.push_back(value);
        else if (arg == "--child") childModule = value;
        else if (arg == "--runs") o.runs = std::atoi(value.c_str());
        else if (arg == "--decodes") o.decodes = std::atoi(value.c_str());
        else if (arg == "--size") o.size = std::strtoull(value.c_str(), nullptr, 10);
        else if (arg == "--mix") o.mix = value;
        else return usage();
    }
    if (o.runs < 1 || o.decodes < 1) return usage();
    try {
        if (!childModule.empty()) return child(o, childModule);
        if (o.modules.empty()) o.modules.push_back(KQ_MODULE_PATH);
        return parent(o, std::filesystem::read_symlink("/proc/self/exe").string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kq_bench_decode_spread: %s\n", e.what());
        return 1;
    }
}
