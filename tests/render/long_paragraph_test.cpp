// A paragraph longer than what is held shows the formatting in force at its
// end, as a short one does, in the formats whose opening carries it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render_helper.h"

namespace {

using kq::convert::Format;
using kqtest::para;

struct LongCase {
    const char* name;
    Format format;
    std::size_t length;      // the bytes before the indent code
    const char* opening;     // what begins the paragraph's opening
    const char* openingEnd;  // and ends it
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

// The paragraph that holds "x" and a tab: its opening, from `opening` to
// `openingEnd`.
std::string opening_of(const std::string& out, const LongCase& c) {
    const std::size_t text = out.find(c.format == Format::Json ? "x\\t" : "x\t");
    const std::size_t begin = out.rfind(c.opening, text);
    if (text == std::string::npos || begin == std::string::npos) return "no paragraph in " + out.substr(0, 300);
    return out.substr(begin, out.find(c.openingEnd, begin) - begin);
}

// Layout 2's first tab stop, then text and the indent-at-tab code (which
// moves the left indent to that stop), then more text.
std::string indented_after(std::size_t length) {
    return "..LAYOUT002\r\n" + para("x\t" + std::string(length, 'a') + "\x08\x04\x03\x08" + "b") + para("after");
}

class LongParagraph : public testing::TestWithParam<LongCase> {};

TEST_P(LongParagraph, ShowsTheIndentsInForceAtItsEnd) {
    const LongCase& c = GetParam();
    const std::string shortOne = kqtest::convert_body_as(c.format, indented_after(10), false);
    const std::string longOne = kqtest::convert_body_as(c.format, indented_after(c.length), false);
    const std::string expected = opening_of(shortOne, c);
    ASSERT_NE(expected.find(c.format == Format::Json ? "\"left\":" : "margin-left:"), std::string::npos) << expected;
    EXPECT_EQ(opening_of(longOne, c), expected);
    EXPECT_EQ(std::size_t(std::count(longOne.begin(), longOne.end(), 'a')),
              std::size_t(std::count(shortOne.begin(), shortOne.end(), 'a')) + c.length - 10);
    // The next paragraph comes after it, whole.
    EXPECT_EQ(longOne.substr(longOne.find("after") - 40, 45), shortOne.substr(shortOne.find("after") - 40, 45));
}

constexpr std::size_t kHeld = 64 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Formats, LongParagraph,
    testing::Values(LongCase{"HtmlPastTheHeldPart", Format::Html, kHeld + 100, "<p ", ">"},
                    LongCase{"JsonPastTheHeldPart", Format::Json, kHeld + 100, "{\"type\":\"paragraph\"", "\"runs\":["},
                    LongCase{"HtmlOverAMebibyte", Format::Html, 1536 * 1024, "<p ", ">"},
                    LongCase{"JsonOverAMebibyte", Format::Json, 1536 * 1024, "{\"type\":\"paragraph\"", "\"runs\":["}),
    [](const testing::TestParamInfo<LongCase>& p) { return std::string(p.param.name); });

// A long paragraph writes its runs before its opening: after a short one
// and after a long one, its list of runs starts without a comma.
TEST(LongParagraphs, AfterAnotherParagraphAreWholeJson) {
    const std::string longOne(kHeld + 100, 'q');
    for (const std::string& before : {std::string("short"), longOne}) {
        const std::string out =
            kqtest::convert_body_as(Format::Json, "..LAYOUT002\r\n" + para(before) + para(longOne), false);
        const std::size_t comma = out.find("[,");
        EXPECT_EQ(comma, std::string::npos) << out.substr(comma - std::min<std::size_t>(comma, 100), 200);
        const auto qs = std::count(out.begin(), out.end(), 'q');
        EXPECT_EQ(qs, std::count(before.begin(), before.end(), 'q') + std::count(longOne.begin(), longOne.end(), 'q'));
    }
}

} // namespace
