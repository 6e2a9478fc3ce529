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

TEST(TruncationSweep, PrefixesOfALargeDocumentCoverItsEdgesWithinTheBudget) {
    for (size_t size : {size_t{40000}, size_t{3} << 20}) {
        std::vector<uint8_t> big(size, 'x');
        const std::string sig = "+++LIFETREE";
        const size_t at = size * 3 / 4;
        std::copy(sig.begin(), sig.end(), big.begin() + static_cast<std::ptrdiff_t>(at));
        std::vector<size_t> lengths = prefix_lengths(big);
        auto has = [&](size_t l) { return std::binary_search(lengths.begin(), lengths.end(), l); };
        EXPECT_TRUE(has(0) && has(kEdgeBytes) && has(size) && has(size - kEdgeBytes)) << size;
        EXPECT_TRUE(has(at) && has(at + kEdgeBytes)) << size;
        size_t decoded = 0;
        for (size_t l : lengths) decoded += l;
        EXPECT_LE(decoded, 2 * kPrefixBudget + kMinSpreadPrefixes * size) << size;
    }
    EXPECT_EQ(prefix_lengths(std::vector<uint8_t>(100)).size(), 101u);
}

} // namespace
} // namespace kqrobust
