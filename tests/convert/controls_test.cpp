// Control characters: HTML never carries C0 or C1 controls other than tab
// and line feed (each becomes U+FFFD); JSON escapes the C0 ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;

// DEL is a text byte; the bytes of a three-dot line are passed on whatever
// they are, so C0 controls reach the host there.
const std::string kControls = tw_document("a\x7F" "b\x14\r\n...\x01\x02\x1B" "CDEFG\x14\r\n");

bool has_control(const std::string& html) {
    for (std::size_t i = 0; i < html.size(); ++i) {
        const auto b = static_cast<unsigned char>(html[i]);
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < html.size() && static_cast<unsigned char>(html[i + 1]) <= 0x9F) return true;
    }
    return false;
}

TEST(Controls, HtmlShowsEachAsTheReplacementCharacter) {
    for (bool standalone : {false, true}) {
        kq::convert::Options o = options_for(Format::Html, Commands::Keep);
        o.standalone = standalone;
        o.title = "title \x01 with \xC2\x85 controls";
        const std::string html = convert_bytes(kControls, o);
        EXPECT_FALSE(has_control(html)) << html;
        EXPECT_THAT(html, HasSubstr("a\uFFFDb"));
        EXPECT_THAT(html, HasSubstr("...\uFFFD\uFFFD\uFFFDCDEFG"));
        if (standalone) {
            EXPECT_THAT(html, HasSubstr("<title>title \uFFFD with \uFFFD controls</title>"));
        }
    }
}

TEST(Controls, JsonEscapesTheC0Ones) {
    const std::string json = convert_bytes(kControls, options_for(Format::Json));
    EXPECT_THAT(json, HasSubstr(R"("text":"...\u0001\u0002\u001bCDEFG")"));
    EXPECT_THAT(json, HasSubstr("\"text\":\"a\x7F" "b\""));
}

} // namespace
} // namespace kqtest
