// Command lines: what each one is, left out or kept, and where a host
// cannot tell one from text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks how lines that begin with two or more dots come out in each format. Rows of the first
// table put one such line between two paragraphs and look for its JSON block; separate tests
// follow small whole documents through JSON, text and HTML, with these lines left out or kept. A
// second table holds lookalikes that must stay text and add nothing to the command counts checked.
// Documents are built and converted in memory, so the tests share no files.
struct CommandCase {
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::string line; // a line of the text body, its line end included
    std::string block; // the json block it gives
};

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, AreJsonBlocksOfTheirKind) {
    const CommandCase& c = GetParam();
    const std::string doc = tw_document("Before\x14\r\n" + c.line + "After\x14\r\n");
    const std::string json = convert_bytes(doc, options_for(Format::Json));
    // The line feed before and the comma after pin the block to a line of its own with another
    // block behind it, so a match inside a longer block does not count.
    EXPECT_THAT(json, HasSubstr("\n" + c.block + ",\n")) << json;
    // Kept or not, json has the block and no paragraph of the line (only
    // the metadata counts the line as text when it is kept).
    const std::string kept = convert_bytes(doc, options_for(Format::Json, Commands::Keep));
    // Cuts both outputs at the last "\n],", where the list of blocks closes, so that the metadata
    // behind it, which may differ, is not compared.
    EXPECT_EQ(kept.substr(0, kept.rfind("\n],")), json.substr(0, json.rfind("\n],")));
}

// The rows mark the edges of the parsing. "..HEADER" reads as HEAD with placement ER and no
// number, while "..HEX" is no header at all and falls to "other". "..HEAD1OX" keeps only the O,
// which alone aligns left. "LAYOUT001" gives 1 and "TWFMT  -1" gives -1. Three leading spaces come
// out as two.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        CommandCase{"Header", "..HEAD1OC\r\n",
                    R"({"type":"command","kind":"header","text":"..HEAD1OC","number":1,"placement":"OC","align":"center"})"},
        CommandCase{"FooterInLowerCase", "..foot12er\r\n",
                    R"({"type":"command","kind":"footer","text":"..foot12er","number":12,"placement":"er","align":"right"})"},
        CommandCase{"HeaderWithoutNumber", "..HEADER\r\n",
                    R"({"type":"command","kind":"header","text":"..HEADER","number":null,"placement":"ER","align":"right"})"},
        CommandCase{"HeaderWithoutPlacement", "..HEAD2\r\n",
                    "{\"type\":\"command\",\"kind\":\"header\",\"text\":\"..HEAD2\\r\",\"number\":2,\"placement\":\"\",\"align\":null}"},
        CommandCase{"PlacementNoLetter", "..HEAD1OX\x14\r\n",
                    R"({"type":"command","kind":"header","text":"..HEAD1OX","number":1,"placement":"O","align":"left"})"},
        CommandCase{"ThreeDots", "...DRAFT 04\r\n", R"({"type":"command","kind":"three-dot","text":"...DRAFT 04"})"},
        CommandCase{"Other", "..X\r\n", R"({"type":"command","kind":"other","text":"..X"})"},
        CommandCase{"BrokenWord", "..HEX\x14\r\n", R"({"type":"command","kind":"other","text":"..HEX"})"},
        CommandCase{"AfterLeadingSpaces", "   ..FOOT3OL\r\n",
                    R"({"type":"command","kind":"footer","text":"  ..FOOT3OL","number":3,"placement":"OL","align":"left"})"},
        CommandCase{"PageWithTextAfterIt", "..PAGE now \x12" "bold\x12\x14\r\n",
                    R"({"type":"command","kind":"page","text":"..PAGE now bold"})"},
        CommandCase{"PageInLowerCaseWithATab", "..page\tx\x14\r\n",
                    R"({"type":"command","kind":"page","text":"..page\tx"})"},
        CommandCase{"Layout", "..LAYOUT001\n", R"({"type":"command","kind":"layout","text":"..LAYOUT001","number":1})"},
        CommandCase{"FormatLayout", "..TWFMT  -1\n", R"({"type":"command","kind":"layout","text":"..TWFMT  -1","number":-1})"}),
    [](const ::testing::TestParamInfo<CommandCase>& p) { return std::string(p.param.name); });

TEST(CommandLines, APageLineIsToldBeforeItsPageAndKeepsItInEveryFormat) {
    const std::string doc = tw_document("One\x14\r\n..PAGE\r\nTwo\x14\r\n");
    EXPECT_THAT(convert_bytes(doc, options_for(Format::Json)),
                HasSubstr("{\"type\":\"command\",\"kind\":\"page\",\"text\":\"..PAGE\"},\n{\"type\":\"page\"},\n"));
    // The form feed stands for the page and stays even when the command's own text is left out.
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text)), "One\n\f\nTwo\n");
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text, Commands::Keep)), "One\n..PAGE\f\nTwo\n");
    const std::string html = convert_bytes(doc, options_for(Format::Html));
    EXPECT_THAT(html, HasSubstr("One</p>\n<hr class=\"tw-page\">\n<p "));
    EXPECT_THAT(html, Not(HasSubstr("..PAGE")));
}

// What follows the page on its line: in the json block's text, and kept as
// text where command lines are kept.
TEST(CommandLines, APageLineKeepsTheTextAfterThePage) {
    const std::string doc = tw_document("One\x14\r\n..PAGE then\x14\r\nTwo\x14\r\n");
    EXPECT_THAT(convert_bytes(doc, options_for(Format::Json)),
                HasSubstr("{\"type\":\"command\",\"kind\":\"page\",\"text\":\"..PAGE then\"},\n{\"type\":\"page\"},\n"
                          "{\"type\":\"paragraph\""));
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text)), "One\n\f\nTwo\n");
    // The form feed falls right after the command word, so the rest of the line lands behind it;
    // without Keep that rest is dropped too.
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text, Commands::Keep)), "One\n..PAGE\f then\nTwo\n");
}

TEST(CommandLines, TextAndHtmlLeaveThemOutWithTheirLineEnds) {
    const std::string doc =
        tw_document("..HEAD1OC\r\nTitle\x14\r\n...DRAFT 04\r\n..LAYOUT001\nBody\x14\r\n  ..X\r\nEnd\x14\r\n");
    // No blank lines may remain where the commands stood. When kept, the two spaces before "..X"
    // come out as one.
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text)), "Title\nBody\nEnd\n");
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text, Commands::Keep)),
              "..HEAD1OC\nTitle\n...DRAFT 04\n..LAYOUT001\nBody\n ..X\nEnd\n");
    const std::string html = convert_bytes(doc, options_for(Format::Html));
    EXPECT_THAT(html, Not(HasSubstr("..")));
    EXPECT_THAT(html, HasSubstr(">Title</p>"));
}

TEST(CommandLines, TheirPlacementStillAlignsTheLineBelow) {
    const std::string doc = tw_document("..HEAD1OR\r\nTitle\x14\r\n");
    // The header line itself is left out, yet its OR placement must still right-align "Title". The
    // match stops after "right", so further style declarations may follow.
    EXPECT_THAT(convert_bytes(doc, options_for(Format::Html)), HasSubstr("<p style=\"text-align:right"));
}

struct TextCase {
    const char* name;
    std::string body;
    std::string text; // the text format: the line stays text
};

class NotCommandLines : public ::testing::TestWithParam<TextCase> {};

TEST_P(NotCommandLines, StayText) {
    const TextCase& c = GetParam();
    kq::convert::Result r;
    EXPECT_EQ(convert_bytes(tw_document(c.body), options_for(Format::Text), &r), c.text);
    // The counters are unsigned, so one comparison of their sum with zero covers all three.
    EXPECT_EQ(r.metadata.commands.other + r.metadata.commands.page + r.metadata.commands.header, 0u);
}

// Spaces may come before a command's dots, but a tab or a word may not, and a single dot is never
// enough. Leading spaces lose one here as well: three before ".5" become two.
INSTANTIATE_TEST_SUITE_P(
    Table, NotCommandLines,
    ::testing::Values(TextCase{"OneDot", ".X and more\x14\r\n", ".X and more\n"},
                      TextCase{"DotsInside", "Wait..PAGE\x14\r\n", "Wait..PAGE\n"},
                      TextCase{"SpacesThenOneDot", "   .5 per cent\x14\r\n", "  .5 per cent\n"},
                      TextCase{"TabFirst", "\t..X\x14\r\n", "\t..X\n"},
                      // A line feed within a paragraph joins the next line
                      // to this one: no host can see a line start there.
                      TextCase{"JoinedToTheLineBefore", "abc\n..X joined\x14\r\n", "abc ..X joined\n"}),
    [](const ::testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace kqtest
