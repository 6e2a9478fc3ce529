// Many documents decoded at once on many threads through the one loaded
// module: each output equals the document's single-threaded decode. Run it
// in the ThreadSanitizer build (label tsan) to see any shared state.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sweep_documents.h"
#include "test_document.h"

namespace kqrobust {
namespace {

struct Job {
    std::string bytes;
    uint32_t maxRead;
    bool stopAtEveryBreak;
};

std::string decode(const Job& job) {
    kqtest::TestDocument doc(job.bytes);
    doc.file().maxRead = job.maxRead;
    doc.file().recordCalls = false;
    if (job.stopAtEveryBreak) doc.recorder().stop_at_every_break();
    doc.read_to_end();
    return kqtest::join(doc.recorder().calls);
}

TEST(Concurrency, ThreadsDecodeLikeOneThread) {
    std::vector<Job> jobs;
    for (const NamedDocument& d : sweep_documents()) {
        std::string bytes(d.bytes.begin(), d.bytes.end());
        for (uint32_t maxRead : {0u, 7u}) {
            if (maxRead != 0 && bytes.size() > kBytewiseUpTo) continue;
            for (bool stops : {false, true}) jobs.push_back({bytes, maxRead, stops});
        }
    }
    std::vector<std::string> expected;
    for (const Job& job : jobs) expected.push_back(decode(job));

    constexpr int kThreads = 8;
    constexpr int kRounds = 5;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < jobs.size(); ++k) {
                    size_t j = (k + static_cast<size_t>(t) * 3) % jobs.size(); // threads out of step
                    if (decode(jobs[j]) != expected[j]) ++mismatches;
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace kqrobust
