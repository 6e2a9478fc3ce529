// Every prefix of every sweep document decodes to its end without a fault:
// each read ends as the rules say, within bounded work, and gives the
// record back; under the sanitizers nothing is read or written out of bounds,
// also when the host reads a few bytes at a time and stops at every break,
// or claims more bytes than it was asked for.
#include <gtest/gtest.h>

#include "driver.h"
#include "sweep_documents.h"

namespace kqrobust {
namespace {

HostConfig bytewise_with_stops() {
    HostConfig c;
    c.maxRead = 3;
    c.optionFails = false;
    c.bufferKib = 1;
    c.stopMask = 0xFF;
    return c;
}

HostConfig overclaiming() {
    HostConfig c;
    c.maxRead = 5;
    c.readOverclaims = true;
    return c;
}

// The plain host reads every prefix; the costlier hosts every
// kOtherHostsStride-th one and the whole document (every one in a full sweep).
constexpr size_t kOtherHostsStride = 16;

TEST(TruncationSweep, EveryPrefixDecodesToItsEnd) {
    const HostConfig others[] = {bytewise_with_stops(), overclaiming()};
    const kqtest::TwModule& m = kqtest::TwModule::get();
    const size_t stride = full_sweeps() ? 1 : kOtherHostsStride;
    size_t decoded = 0;
    for (const NamedDocument& d : sweep_documents()) {
        std::vector<size_t> lengths = prefix_lengths(d.bytes);
        for (size_t i = 0; i < lengths.size(); ++i) {
            std::span<const uint8_t> prefix(d.bytes.data(), lengths[i]);
            ASSERT_EQ(check_whole_document(m, HostConfig{}, prefix), "") << d.name << " cut to " << lengths[i];
            ++decoded;
            if (i % stride != 0 && lengths[i] != d.bytes.size()) continue;
            for (const HostConfig& c : others) {
                ASSERT_EQ(check_whole_document(m, c, prefix), "")
                    << d.name << " cut to " << lengths[i] << " bytes, read " << c.maxRead << " at a time";
                ++decoded;
            }
        }
    }
    EXPECT_GT(decoded, 1000u);
}

TEST(TruncationSweep, CostlyDocumentsAreCutWithinTheBudget) {
    if (full_sweeps()) GTEST_SKIP() << "a full sweep has no budget";
    // A long document cut at its edges and spread over the rest.
    std::vector<uint8_t> big(40000, 'x');
    const std::string sig = "+++LIFETREE";
    std::copy(sig.begin(), sig.end(), big.begin() + 30000);
    std::vector<size_t> lengths = prefix_lengths(big);
    auto has = [&](size_t l) { return std::binary_search(lengths.begin(), lengths.end(), l); };
    EXPECT_TRUE(has(0) && has(kEdgeBytes) && has(big.size()) && has(big.size() - kEdgeBytes));
    EXPECT_TRUE(has(30000) && has(30000 + kEdgeBytes));

    // A short one whose every line rereads it: a share of its prefixes, the whole one last.
    std::string lines;
    while (lines.size() < 8000) lines += "..LAYOUT000\nx\n";
    std::vector<uint8_t> costly(lines.begin(), lines.end());
    std::vector<size_t> cut = prefix_lengths(costly);
    uint64_t cost = 0;
    for (size_t l : cut) cost += decode_cost(costly, l);
    EXPECT_LT(cut.size(), costly.size() / 2);
    EXPECT_LE(cost, kPrefixBudget + decode_cost(costly, costly.size()));
    EXPECT_EQ(cut.back(), costly.size());
    EXPECT_EQ(prefix_lengths(std::vector<uint8_t>(100, 'x')).size(), 101u);
}

} // namespace
} // namespace kqrobust
