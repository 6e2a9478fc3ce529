// Every prefix of every sweep document decodes to its end without a fault:
// each read ends as the rules say, within bounded work, and gives the
// record back; under the sanitizers nothing is read or written out of bounds,
// also when the host's Read claims more bytes than it was asked for.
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

TEST(TruncationSweep, EveryPrefixDecodesToItsEnd) {
    const HostConfig configs[] = {HostConfig{}, bytewise_with_stops(), overclaiming()};
    const kqtest::TwModule& m = kqtest::TwModule::get();
    size_t decoded = 0;
    for (const NamedDocument& d : sweep_documents()) {
        for (size_t length : prefix_lengths(d.bytes)) {
            std::span<const uint8_t> prefix(d.bytes.data(), length);
            for (const HostConfig& c : configs) {
                std::string failure = check_whole_document(m, c, prefix);
                ASSERT_EQ(failure, "") << d.name << " cut to " << length << " bytes";
                ++decoded;
            }
        }
    }
    EXPECT_GT(decoded, 1000u);
}

TEST(TruncationSweep, CostlyDocumentsAreCutWithinTheBudget) {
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
