// Many documents at once on many threads, sharing one module: each sees the
// same calls as when read alone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "documents.h"
#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "recording_sink.h"

namespace kqtest {
namespace {

// Reads a document to its end with a file, sink and document of its own, so that only the module
// is shared between callers. The test records each document on one thread first, then has eight
// threads repeat the reads with small read limits and counts the differing results.
std::vector<std::string> calls_of(const kq::Module& module, const std::string& bytes,
                                  uint32_t maxRead) {
    kq::MemoryFile file(bytes.data(), bytes.size());
    file.set_max_read(maxRead);
    RecordingSink sink;
    kq::Document doc(module, file, sink);
    while (doc.read() == kq::ReadEnd::Stopped) {
    }
    return sink.calls;
}

TEST(Threads, DocumentsOnManyThreadsShareNothing) {
    const kq::Module module;
    const auto& docs = test_documents();
    std::vector<std::vector<std::string>> expected;
    for (const NamedDocument& d : docs) expected.push_back(calls_of(module, d.bytes, 0));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it; the locals held by reference outlive
        // the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // With four documents and limits 1 to 5, the 20 rounds take each thread through
                // every pairing once.
                std::size_t i = std::size_t(t + round) % docs.size();
                if (calls_of(module, docs[i].bytes, uint32_t(1 + (t + round) % 5)) != expected[i])
                    ++mismatches;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace kqtest
