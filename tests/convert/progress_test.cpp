// The progress callback: the input read so far, at breaks, a step apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_helper.h"

namespace kqtest {
namespace {

class Progress : public ::testing::TestWithParam<Format> {};

TEST_P(Progress, ReportsTheBytesReadInStepsUpToTheInput) {
    const std::string doc = numbered_paragraphs(300000); // about 10 MiB
    std::vector<uint64_t> seen;
    Options o = options_for(GetParam());
    o.progress = [&](uint64_t bytes) { seen.push_back(bytes); };
    Result r;
    convert_bytes(doc, o, &r);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_GE(seen.size(), r.bytesIn / kq::convert::kProgressStep - 1);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1] + kq::convert::kProgressStep);
    EXPECT_LE(seen.back(), r.bytesIn);
    EXPECT_GE(seen.back() + 2 * kq::convert::kProgressStep, r.bytesIn);
}

TEST_P(Progress, ChangesNoByteOfTheOutput) {
    const std::string doc = numbered_paragraphs(50000);
    Options o = options_for(GetParam());
    const std::string plain = convert_bytes(doc, o);
    int calls = 0;
    o.progress = [&](uint64_t) { ++calls; };
    EXPECT_EQ(convert_bytes(doc, o), plain);
    EXPECT_GT(calls, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, Progress, ::testing::ValuesIn(every_repeatable_format()), format_test_name);

} // namespace
} // namespace kqtest
