// 4. Memory: the bytes each open document holds (record, stream, buffer),
// the allocations inside VwStreamRead (target: none), and the peak resident
// memory of decoding a 1 MiB against a 1 GiB document (target: the same).
// The 1 GiB document is streamed by twgen into a temporary file and read
// from there, never held in memory.
//
// This program counts allocations by defining malloc, calloc and realloc
// over the C library's own, so that the module's heap use is seen too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/filter_entry.h"
#include "kq/host_options.h"
#include "support/decode.h"
#include "support/documents.h"
#include "support/fd_file.h"
#include "support/memory_file.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace kqbench {
namespace {

// What the allocation counter saw while it was on. One thread only.
struct Allocations {
    std::atomic<bool> on{false};
    std::vector<size_t>* sizes = nullptr; // reserved before counting starts
};
Allocations g_allocations;

void note(size_t size) {
    if (g_allocations.on.load(std::memory_order_relaxed) && g_allocations.sizes != nullptr &&
        g_allocations.sizes->size() < g_allocations.sizes->capacity())
        g_allocations.sizes->push_back(size);
}

// The sizes of the allocations that f makes.
template <typename F>
std::vector<size_t> allocations_of(F&& f) {
    std::vector<size_t> sizes;
    sizes.reserve(1024);
    g_allocations.sizes = &sizes;
    g_allocations.on = true;
    f();
    g_allocations.on = false;
    g_allocations.sizes = nullptr;
    return sizes;
}

double sum(const std::vector<size_t>& sizes) {
    size_t total = 0;
    for (size_t s : sizes) total += s;
    return static_cast<double>(total);
}

void BM_BytesPerOpenDocument(benchmark::State& state) {
    kq_host_set_buffer_kib(0); // the default buffer size
    ::unsetenv("KQ_BUFFER_KIB");
    const std::string& doc = document(4u << 20);
    for (auto _ : state) {
        MemoryFile file(doc);
        TwProc* proc = nullptr;
        TwStream* stream = nullptr;
        std::vector<size_t> record = allocations_of([&] { proc = VwAllocProc(); });
        std::vector<size_t> local = allocations_of([&] { VwLocalUp(file.file(), &stream, proc); });
        Counts counts;
        install_counting_routines(proc, &counts);
        StreamInfo info{};
        VwStreamOpen(nullptr, nullptr, nullptr, &info, proc);
        int32_t result = 0;
        std::vector<size_t> inRead = allocations_of([&] { result = VwStreamRead(stream, proc); });
        HostFile* back = nullptr;
        VwLocalDown(stream, &back);
        VwFreeProc(proc);
        if (result != 0 || local.size() != 2) {
            state.SkipWithError("unexpected: the document did not decode, or VwLocalUp did not make two blocks");
            return;
        }
        state.counters["record_bytes"] = sum(record);
        state.counters["stream_bytes"] = static_cast<double>(local[0]);
        state.counters["buffer_bytes"] = static_cast<double>(local[1]);
        state.counters["total_bytes"] = sum(record) + sum(local);
        state.counters["allocations_in_read"] = static_cast<double>(inRead.size());
    }
}

struct Peak {
    long startKib = -1; // resident when the decoding began
    long peakKib = -1;  // the most resident during it
    int32_t result = -9;
};

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string k; status >> k;) {
        long v;
        if (k == key && status >> v) return v;
    }
    return -1;
}

// Decodes the file in a child process (a copy of this one), from a fresh
// peak on, and reports its resident memory.
Peak peak_of_decoding(const std::string& path) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        Peak p;
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        p.startKib = status_kib("VmRSS:");
        int fd = ::open(path.c_str(), O_RDONLY);
        FdFile file(fd);
        Counts counts;
        p.result = decode_document(file.file(), &counts);
        p.peakKib = status_kib("VmHWM:");
        if (write(pipefd[1], &p, sizeof p) != sizeof p) _exit(1);
        _exit(0);
    }
    close(pipefd[1]);
    Peak p;
    if (read(pipefd[0], &p, sizeof p) != sizeof p) p = {};
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return p;
}

void BM_PeakRss1MiBvs1GiB(benchmark::State& state) {
    TempDir dir;
    const std::string small = dir.path() + "/1MiB.tw", large = dir.path() + "/1GiB.tw";
    write_document(small, 1u << 20);
    write_document(large, 1u << 30);
    for (auto _ : state) {
        Peak s = peak_of_decoding(small), l = peak_of_decoding(large);
        if (s.result != 0 || l.result != 0) {
            state.SkipWithError("a document did not decode to the end of its text");
            return;
        }
        state.counters["ratio"] = static_cast<double>(l.peakKib) / static_cast<double>(s.peakKib);
        state.counters["peak_1MiB_KiB"] = static_cast<double>(s.peakKib);
        state.counters["peak_1GiB_KiB"] = static_cast<double>(l.peakKib);
        state.counters["growth_1MiB_KiB"] = static_cast<double>(s.peakKib - s.startKib);
        state.counters["growth_1GiB_KiB"] = static_cast<double>(l.peakKib - l.startKib);
    }
}

BENCHMARK(BM_BytesPerOpenDocument)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakRss1MiBvs1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kqbench

extern "C" {

void* malloc(size_t size) {
    kqbench::note(size);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    kqbench::note(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    kqbench::note(size);
    return __libc_realloc(p, size);
}

} // extern "C"

BENCHMARK_MAIN();
