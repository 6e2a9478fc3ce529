// The progress callback: the input read so far, at breaks, a step apart.
#include <gtest/gtest.h>

#include <stdexcept>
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
    // Reports come only at breaks, so each may fall late and the total may be one short of the
    // whole steps in the input.
    ASSERT_GE(seen.size(), r.bytesIn / kq::convert::kProgressStep - 1);
    // A late report makes a gap longer than a step, never shorter.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1] + kq::convert::kProgressStep);
    EXPECT_LE(seen.back(), r.bytesIn);
    // The last report lies within two steps of the end. Adding on the left avoids an unsigned
    // subtraction that could wrap.
    EXPECT_GE(seen.back() + 2 * kq::convert::kProgressStep, r.bytesIn);
}

TEST_P(Progress, ChangesNoByteOfTheOutput) {
    const std::string doc = numbered_paragraphs(50000);
    Options o = options_for(GetParam());
    const std::string plain = convert_bytes(doc, o);
    int calls = 0;
    o.progress = [&](uint64_t) { ++calls; };
    EXPECT_EQ(convert_bytes(doc, o), plain);
    // Without a call, the equality above would say nothing about the callback's effect.
    EXPECT_GT(calls, 0);
}

// A progress callback that throws ends the conversion with its own error,
// not as a failure of the input or the output.
TEST_P(Progress, AThrowingCallbackIsItsOwnFailure) {
    const std::string doc = numbered_paragraphs(100000);
    Options o = options_for(GetParam());
    o.progress = [](uint64_t) { throw std::runtime_error("the bar is gone"); };
    Result r;
    convert_bytes(doc, o, &r);
    EXPECT_EQ(r.status, Status::BadOptions);
    EXPECT_EQ(r.error, "the progress callback failed: the bar is gone");
    o.progress = [](uint64_t) { throw 42; };
    convert_bytes(doc, o, &r);
    EXPECT_EQ(r.status, Status::BadOptions);
    EXPECT_EQ(r.error, "the progress callback failed");
}

INSTANTIATE_TEST_SUITE_P(Formats, Progress, ::testing::ValuesIn(every_repeatable_format()), format_test_name);

} // namespace
} // namespace kqtest
