// The Markdown renderer: its escaping, attributes, tables and page breaks,
// as whole outputs of small documents.
#include <gtest/gtest.h>

#include <string>

#include "render_helper.h"

namespace {

using kqtest::para;

std::string markdown_of(const std::string& body, bool tables = true) {
    return kqtest::convert_body_as(kq::convert::Format::Markdown, body, tables);
}

struct MarkdownCase {
    const char* name;
    std::string body;     // under layout 6, which has no tab stops
    std::string expected; // the whole output after the layout line's paragraph
};

void PrintTo(const MarkdownCase& c, std::ostream* os) { *os << c.name; }

class Markdown : public testing::TestWithParam<MarkdownCase> {};

TEST_P(Markdown, WritesTheLine) {
    EXPECT_EQ(markdown_of("..LAYOUT006\r\n" + GetParam().body), "..LAYOUT006\n\n" + GetParam().expected);
}

// 0x12 bold, 0x1F italic, 0x1D underline, 0x1C strikethrough, 0x19
// superscript, 0x18 subscript: each toggles.
INSTANTIATE_TEST_SUITE_P(
    Lines, Markdown,
    testing::Values(
        MarkdownCase{"PlainText", para("Plain words."), "Plain words.\n"},
        MarkdownCase{"EachLineAParagraphAndEmptyLinesAreTheSeparation",
                     para("one") + para("") + para("") + para("two"), "one\n\ntwo\n"},
        MarkdownCase{"HeadingMarkIsEscaped", para("# not a heading"), "\\# not a heading\n"},
        MarkdownCase{"ListMarksAreEscaped", para("- a") + para("+ b") + para("* c"),
                     "\\- a\n\n\\+ b\n\n\\* c\n"},
        MarkdownCase{"ListNumberIsEscaped", para("1. one") + para("12) twelve") + para("1.5 litres"),
                     "1\\. one\n\n12\\) twelve\n\n1.5 litres\n"},
        MarkdownCase{"QuoteAndRuleAreEscaped", para("> quoted") + para("---") + para("==="),
                     "\\> quoted\n\n\\---\n\n\\===\n"},
        MarkdownCase{"PipesAreEscaped", para("a | b"), "a \\| b\n"},
        MarkdownCase{"InlineMarkupIsEscaped", para("*a* _b_ `c` [d](e) <f> ~~g~~ \\"),
                     "\\*a\\* \\_b\\_ \\`c\\` \\[d\\](e) \\<f> \\~\\~g\\~\\~ \\\\\n"},
        MarkdownCase{"AnAmpersandBeforeANameIsEscaped", para("&amp; & &#65;"), "\\&amp; & \\&#65;\n"},
        MarkdownCase{"EdgeSpacesAndTabsAreReferences", para("    code?\t") + para("\t \tx"),
                     "&#32;   code?&#9;\n\n&#9; \tx\n"},
        MarkdownCase{"InnerTabsStay", para("1.\tone"), "1\\.\tone\n"},
        MarkdownCase{"BoldWordIsDelimited", para("a \x12" "bold\x12 word"), "a **bold** word\n"},
        MarkdownCase{"ItalicAndStrikeAreDelimited", para("\x1f" "it\x1f \x1c" "gone\x1c"),
                     "*it* ~~gone~~\n"},
        MarkdownCase{"SpacesAtASpansEdgeGoOutside", para("a\x12 b \x12" "c"), "a **b** c\n"},
        MarkdownCase{"InsideAWordTagsAreUsed", para("un\x12" "bold\x12" "ed"), "un<strong>bold</strong>ed\n"},
        MarkdownCase{"NextToPunctuationDelimitersStay", para("(\x12" "a\x12)"), "(**a**)\n"},
        MarkdownCase{"TwoSpansBeginningTogetherNest", para("\x12\x1f" "both\x1f\x12"),
                     "**<em>both</em>**\n"},
        MarkdownCase{"AnEndingSpanReopensTheInnerOne", para("\x12" "a \x1f" "b\x12 c\x1f"),
                     "<strong>a <em>b</em></strong><em> c</em>\n"},
        MarkdownCase{"UnderlineSuperscriptSubscriptAreTags",
                     para("\x1d" "u\x1d x\x19" "2\x19 H\x18" "2\x18" "O"),
                     "<u>u</u> x<sup>2</sup> H<sub>2</sub>O\n"},
        MarkdownCase{"APageIsAThematicBreak", para("one") + "..PAGE\r\n" + para("two"),
                     "one\n\n..PAGE\n\n---\n\ntwo\n"}),
    [](const testing::TestParamInfo<MarkdownCase>& c) { return std::string(c.param.name); });

TEST(MarkdownTables, APipeTableWithTheFirstRowAsHeaderAndAlignedColumns) {
    // Layout 3: a left, a centre and a decimal stop.
    EXPECT_EQ(markdown_of("..LAYOUT003\r\n" + para("\tName\tKind\tPrice") + para("\tA|1\t*\t2.50")),
              "..LAYOUT003\n\n"
              "|  | Name | Kind | Price |\n"
              "| :-- | :-- | :-: | --: |\n"
              "|  | A\\|1 | \\* | 2.50 |\n");
}

TEST(MarkdownTables, ExtraFieldsStayInTheLastCellAndShortRowsArePadded) {
    // Layout 2: two left stops and a right one.
    EXPECT_EQ(markdown_of("..LAYOUT002\r\n" + para("a\tb\tc\td") + para("d\te\tf") +
                          para("f\tg\th\ti\tj\t")),
              "..LAYOUT002\n\n"
              "| a | b | c | d |\n"
              "| :-- | :-- | :-- | --: |\n"
              "| d | e | f |  |\n"
              "| f | g | h | i\tj&#9; |\n");
}

TEST(MarkdownTables, AnAttributeGoesOnAcrossCellsAndTheLastCellsTabs) {
    // 0x12 switches bold on and off; the tabs kept in the last cell have no
    // attributes of their own, as spaces they show what both sides share.
    EXPECT_EQ(markdown_of("..LAYOUT002\r\n" + para("\x12" "a\tb\x12\tc") + para("d\te\tf") +
                          para("g\th\t\x12" "i\tj\x12\tk")),
              "..LAYOUT002\n\n"
              "| **a** | **b** | c |\n"
              "| :-- | :-- | :-- |\n"
              "| d | e | f |\n"
              "| g | h | **i\tj**\tk |\n");
}

TEST(MarkdownTables, ACellBeginsNoBlock) {
    EXPECT_EQ(markdown_of("..LAYOUT002\r\n" + para("# a\t-1\t1. b") + para("+2\t> c\t=")),
              "..LAYOUT002\n\n"
              "| # a | -1 | 1. b |\n"
              "| :-- | :-- | :-- |\n"
              "| +2 | > c | = |\n");
}

TEST(MarkdownTables, CellEdgesKeepTheirSpaces) {
    EXPECT_EQ(markdown_of("..LAYOUT002\r\n" + para(" a\tb \tc") + para("d\te\tf")),
              "..LAYOUT002\n\n"
              "| &#32;a | b&#32; | c |\n"
              "| :-- | :-- | :-- |\n"
              "| d | e | f |\n");
}

TEST(MarkdownTables, NoTablesKeepsTheLinesParagraphs) {
    EXPECT_EQ(markdown_of("..LAYOUT002\r\n" + para("a\tb\tc") + para("d\te\tf"), false),
              "..LAYOUT002\n\na\tb\tc\n\nd\te\tf\n");
}

TEST(MarkdownLongLine, ALineOverTheHeldSizeIsWrittenInParts) {
    const std::string words(40 * 1024, 'w');
    const std::string md = markdown_of("..LAYOUT006\r\n" + para("\x12" + words + " " + words + "\x12"));
    // The parts meet with tags, never with two delimiters side by side.
    EXPECT_EQ(md.find("****"), std::string::npos);
    EXPECT_NE(md.find("<strong>" + words), std::string::npos);
}

// A line over the held size is escaped part by part: an ampersand that
// ends a part is escaped by what begins the next one, as anywhere else.
struct PartEdgeCase {
    const char* name;
    std::size_t at;    // the ampersand's byte in the line
    std::string after; // what follows it (then a space)
    bool escaped;
};

void PrintTo(const PartEdgeCase& c, std::ostream* os) { *os << c.name; }

class MarkdownPartEdge : public testing::TestWithParam<PartEdgeCase> {};

TEST_P(MarkdownPartEdge, AnAmpersandIsEscapedByTheCharacterAfterIt) {
    const PartEdgeCase& c = GetParam();
    const std::string before(c.at, 'w'), rest = " " + std::string(70 * 1024, 'v');
    const std::string md = markdown_of("..LAYOUT006\r\n" + para(before + "&" + c.after + rest));
    const std::string shown = (c.escaped ? "\\&" : "&") + c.after;
    EXPECT_NE(md.find("w" + shown), std::string::npos) << md.substr(md.find('&') - 3, 12);
    EXPECT_EQ(md.find('\\'), c.escaped ? md.find("\\&") : std::string::npos);
}

constexpr std::size_t kPart = 64 * 1024; // the bytes of a part

INSTANTIATE_TEST_SUITE_P(
    Parts, MarkdownPartEdge,
    testing::Values(PartEdgeCase{"EndOfTheFirstPart", kPart - 1, "amp;", true},
                    PartEdgeCase{"EndOfTheSecondPart", 2 * kPart - 1, "#65;", true},
                    PartEdgeCase{"BeforeTheEndOfAPart", kPart - 2, "amp;", true},
                    PartEdgeCase{"StartOfAPart", kPart, "amp;", true},
                    PartEdgeCase{"EndOfAPartBeforeASpace", kPart - 1, " amp;", false},
                    PartEdgeCase{"EndOfAPartBeforeAnAmpersand", kPart - 1, "&", false}),
    [](const testing::TestParamInfo<PartEdgeCase>& p) { return std::string(p.param.name); });

// The escaper looks at a line many bytes at a time: a markup character is
// escaped wherever it stands against those blocks' edges, in lines of every
// length up to a few blocks, among one-byte and two-byte characters.
TEST(MarkdownEscaping, MarkupIsEscapedAtEveryPositionOfEveryLineLength) {
    struct Filler {
        const char* name;
        char byte;          // in the document (code page 437)
        const char* shown;  // in the output
    };
    const Filler fillers[] = {{"x", 'x', "x"}, {"e-acute", '\x82', "\u00E9"}};
    for (const Filler& filler : fillers) {
        for (const char markup : std::string("\\`*_[]<|~&")) {
            std::string body = "..LAYOUT006\r\n", expected = "..LAYOUT006\n";
            for (std::size_t length = 1; length <= 40; ++length) {
                for (std::size_t at = 0; at < length; ++at) {
                    std::string line, shown;
                    for (std::size_t i = 0; i < length; ++i) {
                        line += i == at ? markup : filler.byte;
                        if (i != at) {
                            shown += filler.shown;
                        } else {
                            // An ampersand is markup only before a letter or a digit.
                            const bool escaped = markup != '&' || (i + 1 < length && filler.byte == 'x');
                            shown += escaped ? std::string("\\") + markup : std::string(1, markup);
                        }
                    }
                    body += para(line);
                    expected += "\n" + shown + "\n";
                }
            }
            const std::string md = markdown_of(body);
            if (md == expected) continue;
            std::size_t differs = 0;
            while (differs < md.size() && differs < expected.size() && md[differs] == expected[differs]) ++differs;
            const std::size_t from = expected.rfind('\n', differs == 0 ? 0 : differs - 1);
            ADD_FAILURE() << "filler " << filler.name << ", markup " << markup << ": expected line\n"
                          << expected.substr(from + 1, expected.find('\n', from + 1) - from - 1)
                          << "\ngot\n" << md.substr(from + 1, md.find('\n', from + 1) - from - 1);
        }
    }
}

} // namespace
