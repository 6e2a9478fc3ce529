// The one grammar of option values that twconv, twserve and twgen read:
// each accepted text with its value, each refused one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kq/support/option_values.h"

namespace supporttest {
namespace {

using kq::support::parse_count;
using kq::support::parse_seconds;
using kq::support::parse_size;

struct SizeCase {
    const char* text;
    std::optional<uint64_t> value; // nullopt: refused
};

// Suffixes are powers of 1024, and the product must fit 64 bits: 17179869183G is 2^64 - 2^30 and
// passes, while 17179869184G and 18014398509481984K are both exactly 2^64 and are refused, not
// wrapped to 0. Lower case is taken for a lone k only, so 64k passes but 1m and 1kiB do not.
TEST(OptionValues, SizesTakeBinarySuffixes) {
    const SizeCase cases[] = {
        {"0", 0},
        {"4096", 4096},
        {"7B", 7},
        {"64K", 64u << 10},
        {"64k", 64u << 10},
        {"3KiB", 3u << 10},
        {"16M", 16u << 20},
        {"10MiB", 10u << 20},
        {"2G", 2ull << 30},
        {"1GiB", 1ull << 30},
        {"18446744073709551615", UINT64_MAX},
        {"17179869183G", 17179869183ull << 30}, // the largest that fits
        {"17179869184G", std::nullopt},
        {"18014398509481984K", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1 K", std::nullopt},
        {"1.5M", std::nullopt},
        {"10X", std::nullopt},
        {"10MiBs", std::nullopt},
        {"1m", std::nullopt},
        {"1g", std::nullopt},
        {"1Mi", std::nullopt},
        {"0x10", std::nullopt},
        // twgen read these before it shared this grammar; none is taken now.
        {"3GB", std::nullopt},
        {"64KB", std::nullopt},
        {"64kB", std::nullopt},
        {"1kiB", std::nullopt},
        {"1T", std::nullopt},
        {"1TiB", std::nullopt},
        {"99999999999T", std::nullopt},
    };
    // The quotes in the message make the empty text and stray spaces visible when a case fails.
    for (const SizeCase& c : cases) EXPECT_EQ(parse_size(c.text), c.value) << "'" << c.text << "'";
}

// Leading zeros do not switch to octal, so 007 is 7. One above UINT64_MAX is refused, and so is a
// suffix that a size would take.
TEST(OptionValues, CountsAreDigitsOnly) {
    const SizeCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1K", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const SizeCase& c : cases) EXPECT_EQ(parse_count(c.text), c.value) << "'" << c.text << "'";
}

// The written digits decide the rounding, not a double: 1.2000000000000000000001 must give 1201,
// though as a double it equals 1.2. In the same way 0.0010001 is 1.0001 ms and becomes 2. The
// largest value taken is 1000000000 seconds. A minus sign passes only before zero here: -0 is 0,
// -1 is refused.
TEST(OptionValues, SecondsRoundUpToWholeMilliseconds) {
    struct Case {
        const char* text;
        std::optional<int64_t> ms; // nullopt: refused
    };
    const Case cases[] = {
        {"0", 0},
        {"1", 1000},
        {"1.5", 1500},
        {"0.0001", 1}, // above 0 never becomes 0, no limit
        {"2.0001", 2001},
        {"0.000001", 1},
        {"1e-300", 1},
        {"2.007", 2007}, // as written, not as its nearest double times 1000
        {"9.995", 9995},
        {"20.07e-1", 2007},
        {"0.0010001", 2},
        {"1.2000000000000000000001", 1201},
        {".5", 500},
        {"5.", 5000},
        {"1E+3", 1'000'000},
        {"-0", 0},
        {"0e5", 0},
        {"1e3", 1'000'000},
        {"1000000000", 1'000'000'000'000},
        {"1000000001", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {" 1", std::nullopt},
        {"1s", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = parse_seconds(c.text);
        // Acceptance is compared first, so a text wrongly taken or wrongly refused fails here. The
        // values are compared only when both sides hold one, since reading an empty optional is
        // undefined.
        EXPECT_EQ(t.has_value(), c.ms.has_value()) << "'" << c.text << "'";
        if (t && c.ms) {
            EXPECT_EQ(t->count(), *c.ms) << "'" << c.text << "'";
        }
    }
}

} // namespace
} // namespace supporttest
