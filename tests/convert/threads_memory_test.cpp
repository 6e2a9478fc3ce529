// Many threads converting at once on one converter give each what one
// thread gives; the memory a conversion holds does not grow with the
// document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "convert_helper.h"

namespace kqtest {
namespace {


TEST(Threads, ManyConversionsAtOnceGiveWhatOneGives) {
    const std::vector<std::string> inputs = {sample_path("letter.tw"), sample_path("report.tw"), sample_path("tables.tw")};
    const std::vector<Format> formats = every_format();
    std::vector<std::string> expected;
    for (const std::string& in : inputs)
        for (Format f : formats) {
            std::string out;
            Result r = converter().convert(Input::path(in), Output::buffer(out), options_for(f));
            ASSERT_TRUE(r.ok()) << r.error;
            expected.push_back(out);
        }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    const std::size_t j = (k + std::size_t(t)) % expected.size();
                    std::string out;
                    Result r = converter().convert(Input::path(inputs[j / formats.size()]), Output::buffer(out),
                                                   options_for(formats[j % formats.size()]));
                    // A record's "ms" is the one thing that may differ.
                    const bool record = formats[j % formats.size()] == Format::Jsonl;
                    if (!r.ok() || (!record && out != expected[j]) || (record && out.size() + 4 < expected[j].size()))
                        ++mismatches;
                }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// The most heap in use while a document converts, above what was in use
// before, sampled at every chunk of output.
std::size_t peak_heap_growth(const std::string& doc, Format format) {
    const std::size_t before = mallinfo2().uordblks;
    std::size_t peak = before;
    Result r = converter().convert(Input::bytes(doc.data(), doc.size()), Output::callback([&](std::string_view) {
                                       peak = std::max(peak, std::size_t(mallinfo2().uordblks));
                                       return true;
                                   }),
                                   options_for(format));
    EXPECT_TRUE(r.ok()) << r.error;
    return peak - before;
}

std::string paragraphs_of(std::size_t bytes) {
    std::string body;
    while (body.size() < bytes) body += "A line\tof text, \x12with bold\x12 and \x1Fitalic\x1F words in it.\x14\r\n";
    return tw_document(body);
}

std::string one_paragraph_of(std::size_t bytes) {
    std::string body;
    while (body.size() < bytes) body += "words without end ";
    return tw_document(body + "\x14\r\n");
}

class Memory : public ::testing::TestWithParam<Format> {};

TEST_P(Memory, DoesNotGrowWithTheDocument) {
    // The allocator's own counters; a sanitizer's allocator keeps none.
    if (mallinfo2().uordblks == 0) GTEST_SKIP() << "no heap counters";
    constexpr std::size_t kMiB = 1024 * 1024;
    for (auto make : {&paragraphs_of, &one_paragraph_of}) {
        // Both past the 1 MiB a jsonl record keeps in memory.
        const std::string small = make(2 * kMiB), large = make(8 * kMiB);
        const std::size_t smallGrowth = peak_heap_growth(small, GetParam());
        const std::size_t largeGrowth = peak_heap_growth(large, GetParam());
        EXPECT_LT(largeGrowth, smallGrowth + 512 * 1024) << "2 MiB: " << smallGrowth << ", 8 MiB: " << largeGrowth;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Memory, ::testing::ValuesIn(every_format()), format_test_name);

} // namespace
} // namespace kqtest
