// The output formats through the library's public header, each from
// documents built in code, with command lines kept and a standalone page's
// title "test.tw".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iconv.h>

#include <stdexcept>
#include <string>

#include "convert_helper.h"
#include "doc_builder.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// Builds small documents byte by byte, converts them in memory and compares the output with
// literals written out here. Conversions go through convert_to_string, which keeps command lines,
// fixes the title and throws when a conversion fails, so gtest shows the error's own text instead
// of a puzzling difference. The HTML and JSON layout tests share one document, kLaidOut, so a
// change to it shows in both.
std::string convert_to_string(const std::string& bytes, Format format, int codepage = 437,
                              bool standalone = false) {
    Options o = options_for(format, Commands::Keep);
    o.codepage = codepage;
    o.standalone = standalone;
    o.title = "test.tw";
    Result r;
    std::string out = convert_bytes(bytes, o, &r);
    if (!r.ok()) throw std::runtime_error(r.error);
    return out;
}

struct CodePageCase {
    int codepage;
    unsigned char byte;
    const char* utf8;
};

class CodePages : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePages, MapTheHighHalf) {
    const CodePageCase& c = GetParam();
    std::string doc = tw_document(std::string(1, char(c.byte)) + "\x14\r\n");
    EXPECT_EQ(convert_to_string(doc, Format::Text, c.codepage), std::string(c.utf8) + "\n");
}

// Byte 0x9B is a different character in each of the three code pages, so a mixed-up table shows at
// once. Byte 0x81 has no character in 1252 and becomes U+FFFD; 0x41 is ASCII, outside the half
// that differs.
INSTANTIATE_TEST_SUITE_P(
    Table, CodePages,
    ::testing::Values(CodePageCase{437, 0x82, "é"}, CodePageCase{437, 0x9B, "¢"},
                      CodePageCase{437, 0xE1, "ß"}, CodePageCase{437, 0xB3, "│"},
                      CodePageCase{437, 0xFF, "\u00A0"}, CodePageCase{850, 0x9B, "ø"},
                      CodePageCase{850, 0xB5, "Á"}, CodePageCase{850, 0xD5, "ı"},
                      CodePageCase{1252, 0x80, "€"}, CodePageCase{1252, 0x9B, "›"},
                      CodePageCase{1252, 0x81, "\uFFFD"}, CodePageCase{1252, 0xE9, "é"},
                      CodePageCase{850, 0x41, "A"}));

// Every known code page agrees with the C library's converter of that
// number, where it has one: each byte 0x80 to 0xFF, alone on a line, as text.
TEST(CodePageTables, AgreeWithIconv) {
    for (const int number : kq::convert::codepages()) {
        const std::string name = "CP" + std::to_string(number);
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        // iconv_open reports a converter it lacks as -1 cast to its handle type; such a code page
        // is skipped, not failed.
        if (cd == iconv_t(-1)) continue;
        for (unsigned b = 0x80; b < 0x100; ++b) {
            char in = char(b);
            char out[8] = {};
            char* inPtr = &in;
            char* outPtr = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // With null buffers iconv only returns to its initial state, so a byte that failed
            // leaves nothing behind for the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            bool defined = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1);
            // The length is what iconv used up of the eight bytes: for é two are written, outLeft
            // is 6 and 8 - 6 = 2. A byte without a character must come out as U+FFFD.
            std::string expected = defined ? std::string(out, sizeof out - outLeft) : "\uFFFD";
            EXPECT_EQ(convert_to_string(tw_document(std::string(1, in) + "\x14\r\n"), Format::Text, number),
                      expected + "\n")
                << name << " byte " << b;
        }
        iconv_close(cd);
    }
}

TEST(Text, LinesTabsPagesAndSpecialCharacters) {
    // The s suffix keeps the NUL in the middle; a string made from a plain literal would end
    // there. The literal is split after \x16 and \x00 because the f that follows is a hex digit
    // and would join the escape.
    std::string doc = tw_document("one\ttwo\x14\r\n\nthree\x16" "four\x00" "five\x14\r\n..PAGE\nlast\n"s);
    // \x16 becomes a no-break space, the NUL vanishes, the page command gets a form feed, and the
    // last line end, with no \x14 before it, becomes a space.
    EXPECT_EQ(convert_to_string(doc, Format::Text),
              "one\ttwo\n\nthree\u00A0fourfive\n..PAGE\f\nlast \n");
}

struct AttributeCase {
    const char* bytes;
    const char* html;
    const char* json;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, BecomeClassesAndNames) {
    std::string doc = tw_document(std::string("a") + GetParam().bytes + "\x14\r\n");
    EXPECT_THAT(convert_to_string(doc, Format::Html), HasSubstr(GetParam().html));
    EXPECT_THAT(convert_to_string(doc, Format::Json), HasSubstr(GetParam().json));
}

// Each code switches its attribute on and, met again, off. The last case leaves its attributes on
// at the paragraph's end and sets strikethrough before bold, yet bold comes first in both outputs,
// so the order does not follow the document.
INSTANTIATE_TEST_SUITE_P(
    Codes, Attributes,
    ::testing::Values(
        AttributeCase{"\x12x\x12", "a<span class=\"tw-bold\">x</span>", "{\"attrs\":[\"bold\"],\"text\":\"x\"}"},
        AttributeCase{"\x1fx\x1f", "<span class=\"tw-italic\">x</span>", "[\"italic\"]"},
        AttributeCase{"\x1dx\x1d", "<span class=\"tw-underline\">x</span>", "[\"underline\"]"},
        AttributeCase{"\x19x\x19", "<span class=\"tw-sup\">x</span>", "[\"superscript\"]"},
        AttributeCase{"\x18x\x18", "<span class=\"tw-sub\">x</span>", "[\"subscript\"]"},
        AttributeCase{"\x1cx\x1c", "<span class=\"tw-strike\">x</span>", "[\"strikethrough\"]"},
        // Several at once, in code order; a run ends where its set changes.
        AttributeCase{"\x1c\x12x\x1fy", "<span class=\"tw-bold tw-strike\">x</span><span class=\"tw-bold tw-italic tw-strike\">y</span>",
                      "{\"attrs\":[\"bold\",\"strikethrough\"],\"text\":\"x\"},{\"attrs\":[\"bold\",\"italic\",\"strikethrough\"],\"text\":\"y\"}"}));

// One layout, numbered 1, with tab stops of five kinds. The text has characters to escape, an
// empty paragraph, a size change before "nine" that lasts through what follows, and a page
// command.
const std::string kLaidOut = tw_document(
    "Top <a&b> \"q\"\x14\r\n\nsmall \x08\x05\x02\x09\x05\x08" "nine\x14\r\n..PAGE\nnext\x14\r\n",
    {{1, "\\0B;/55;+14;!1E;,28;.32;<3C;#05;", "FJt;LD6;TS12;RP1;"}});

TEST(Html, ParagraphsCarryTheirLayoutAsCss) {
    // Points here are a twentieth of the JSON test's numbers: a left indent of 1440 is 72pt,
    // spacing of 480 is 24pt. The empty paragraph holds a br, and the page command appears as a
    // paragraph followed by the hr.
    EXPECT_EQ(convert_to_string(kLaidOut, Format::Html),
              "<div class=\"tw-document\">\n"
              "<p style=\"text-align:left;margin-left:72pt;text-indent:36pt;line-height:24pt;font-size:12pt\" "
              "data-tab-stops=\"left:144pt center:216pt decimal-comma:288pt decimal-point:360pt right:432pt\">"
              "Top &lt;a&amp;b&gt; &quot;q&quot;</p>\n"
              "<p style=\"text-align:left;margin-left:72pt;text-indent:36pt;line-height:24pt;font-size:12pt\" "
              "data-tab-stops=\"left:144pt center:216pt decimal-comma:288pt decimal-point:360pt right:432pt\"><br></p>\n"
              "<p style=\"text-align:left;margin-left:72pt;text-indent:36pt;line-height:24pt;font-size:12pt\" "
              "data-tab-stops=\"left:144pt center:216pt decimal-comma:288pt decimal-point:360pt right:432pt\">"
              "small <span style=\"font-size:9pt\">nine</span></p>\n"
              "<p style=\"text-align:left;margin-left:72pt;text-indent:36pt;line-height:24pt;font-size:9pt\" "
              "data-tab-stops=\"left:144pt center:216pt decimal-comma:288pt decimal-point:360pt right:432pt\">..PAGE</p>\n"
              "<hr class=\"tw-page\">\n"
              "<p style=\"text-align:left;margin-left:72pt;text-indent:36pt;line-height:24pt;font-size:9pt\" "
              "data-tab-stops=\"left:144pt center:216pt decimal-comma:288pt decimal-point:360pt right:432pt\">next</p>\n"
              "</div>\n");
}

TEST(Html, StandaloneIsAWholePage) {
    std::string page = convert_to_string(kLaidOut, Format::Html, 437, true);
    EXPECT_THAT(page, ::testing::StartsWith("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                            "<title>test.tw</title>\n<style>\n"));
    EXPECT_THAT(page, HasSubstr(".tw-bold { font-weight: bold; }"));
    EXPECT_THAT(page, HasSubstr("</head>\n<body>\n<div class=\"tw-document\">\n<p "));
    EXPECT_THAT(page, ::testing::EndsWith("</div>\n</body>\n</html>\n"));
}

TEST(Html, LongParagraphIsWrittenWhole) {
    std::string text(200000, 'x');
    text[100000] = '<';
    std::string html = convert_to_string(tw_document("\x12" + text + "\x12\x14\r\n"), Format::Html);
    const std::string span = "<span class=\"tw-bold\">";
    const std::size_t at = html.find(span);
    // Fatal, because substr at npos would throw.
    ASSERT_NE(at, std::string::npos);
    EXPECT_THAT(html.substr(0, at), ::testing::MatchesRegex("<div class=\"tw-document\">\n<p [^>]*>"));
    // Of 200000 characters the one at index 100000 is escaped, so 100000 stand before it and 99999
    // after; a piece lost, doubled or reordered on the way out shows here.
    EXPECT_EQ(html.substr(at), span + text.substr(0, 100000) + "&lt;" + text.substr(100001)
                                   + "</span></p>\n</div>\n");
}

TEST(Json, DocumentModel) {
    // The character count agrees with the text form with commands kept: 13 + 10 + 6 + 4 characters
    // of text, five line ends and one form feed make 39. bytes_in and sha256 cover the document's
    // bytes, so a change to kLaidOut or to what tw_document adds alters them. A run names its size
    // only where it differs from its paragraph's, as "nine" does with 9 against 12.
    EXPECT_EQ(convert_to_string(kLaidOut, Format::Json),
              "{\"format\":\"TotalWord\",\"blocks\":[\n"
              "{\"type\":\"layout\",\"index\":0,\"align\":\"justify\",\"indent\":{\"left\":1440,\"right\":0,\"first\":720},"
              "\"spacing\":480,\"size\":12,\"tabs\":[{\"kind\":\"left\",\"position\":2880},{\"kind\":\"center\",\"position\":4320},"
              "{\"kind\":\"decimal\",\"char\":\",\",\"position\":5760},{\"kind\":\"decimal\",\"char\":\".\",\"position\":7200},"
              "{\"kind\":\"right\",\"position\":8640}]},\n"
              "{\"type\":\"paragraph\",\"layout\":0,\"align\":\"left\",\"indent\":{\"left\":1440,\"right\":0,\"first\":720},"
              "\"spacing\":480,\"size\":12,\"runs\":[{\"text\":\"Top <a&b> \\\"q\\\"\"}]},\n"
              "{\"type\":\"paragraph\",\"layout\":0,\"align\":\"left\",\"indent\":{\"left\":1440,\"right\":0,\"first\":720},"
              "\"spacing\":480,\"size\":12,\"runs\":[]},\n"
              "{\"type\":\"paragraph\",\"layout\":0,\"align\":\"left\",\"indent\":{\"left\":1440,\"right\":0,\"first\":720},"
              "\"spacing\":480,\"size\":12,\"runs\":[{\"text\":\"small \"},{\"size\":9,\"text\":\"nine\"}]},\n"
              "{\"type\":\"command\",\"kind\":\"page\",\"text\":\"..PAGE\"},\n"
              "{\"type\":\"page\"},\n"
              "{\"type\":\"paragraph\",\"layout\":0,\"align\":\"left\",\"indent\":{\"left\":1440,\"right\":0,\"first\":720},"
              "\"spacing\":480,\"size\":9,\"runs\":[{\"text\":\"next\"}]}\n"
              "],\"metadata\":{\"bytes_in\":131,\"chars\":39,\"words\":7,\"lines\":5,\"paragraphs\":4,\"pages\":2,"
              "\"layouts_applied\":1,\"layout_numbers\":[1],\"commands\":{\"layout\":0,\"page\":1,\"header\":0,"
              "\"footer\":0,\"three_dot\":0,\"other\":0},\"codepage\":437,\"text_end\":\"end-line\","
              "\"module_version\":\"8.5.4.7.1808200001\",\"codepage_detected\":false,"
              "\"sha256\":\"06887f4cfd69a8a799b5af39a7a46420acb204911cee2a34a7662fe3f8d85cec\"}}\n");
}

TEST(Raw, OneLinePerCallAndPerRead) {
    // Split after \x12 because b is a hex digit and would be read as part of the escape.
    std::string doc = tw_document("a\t\x12" "b\x14\r\n", {{1, "\\05;/50;+0A;", "TS10;"}});
    // The order of the lines is part of what is checked. The char lines give a character's number,
    // 97 for a and 98 for b, while the tab is a special. The document never switches bold off, yet
    // "format 8 2 0 0" comes before the break.
    EXPECT_EQ(convert_to_string(doc, Format::Raw),
              "section 0 0 0\n"
              "format 13 576 720 576\n"
              "fontsize 10\n"
              "format 21 0 0 0\n"
              "tabstop 1 0 0 1440\n"
              "format 23 0 0 0\n"
              "format 12 1 0 0\n"
              "fontsize 10\n"
              "format 12 1 0 0\n"
              "spacing 3 240 0 0\n"
              "char 97\n"
              "special 1\n"
              "format 8 2 1 0\n"
              "char 98\n"
              "format 8 2 0 0\n"
              "break 1 0\n"
              "break 2 0\n"
              "read 0\n");
}

} // namespace
} // namespace kqtest
