// Line feeds (a space inside a paragraph, a break before its text) and
// paragraph ends (attributes off, a break).
#include <gtest/gtest.h>

#include "decoder_cases.h"
#include "test_document.h"

namespace kqtest {

namespace {

// Expected lists pin both the calls and their order. A line feed turns on whether text came before
// it in the paragraph: "A\n\nB\n" gives two spaces, as "A" was counted, while "\n\nA\n" gives two
// breaks. Codes that report a call without counting as text, such as the tab's "special 1", leave
// the next line feed a break. Attributes still on at a paragraph end go off in a fixed order, not
// the order they came on: 10, 2, 12, 4, 8 switched on go off as 10, 4, 8, 2, 12, and one already
// off gets no second call.
std::vector<DecoderCase> make_cases() {
    // A body_case entry lists only what its body adds, while the braced eof_doc entries spell out
    // the opening and closing calls too, since their input stops right after the bytes given.
    // Literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x12" "A" is two bytes, but "\x12A" would be one escape, too large for a char.
    // "\x14xy" needs no split, as x is no hex digit.
    return {
        body_case("JoinsLinesWithASpace", "AB\nCD\n", text("AB CD ")),
        body_case("TwoAtReadStartBreakTwice", "\n\nA\n", Calls{"break 1 0", "break 1 0"} + text("A ")),
        body_case("TwoAfterTextJoinTwice", "A\n\nB\n", text("A  B ")),
        body_case("SpacesAfterJoinDropped", "A\n   B\n", text("A B ")),
        // Dropped by the line feed whatever the indents: line start never sees them.
        body_case("SpacesAfterBreakDropped", "\n   B\n", Calls{"break 1 0"} + text("B ")),
        body_case("CarriageReturnsIgnored", "A\r\nB\r\n", text("A B ")),
        body_case("TabIsNoText", "\t\nA\n", Calls{"special 1", "break 1 0"} + text("A ")),
        body_case("SpaceByteIsText", "\t \nA\n", Calls{"special 1"} + text("  A ")),
        body_case("AttributeIsNoText", "\x12\n\x12" "A\n",
                  Calls{"format 8 2 1 0", "break 1 0", "format 8 2 0 0"} + text("A ")),
        body_case("FontSizeCodeIsNoText", "\x08\x05\x02\x0C\x05\x08\nA\n",
                  Calls{"fontsize 12", "break 1 0"} + text("A ")),
        body_case("LeadingSpacesAreNoText", "   \nA\n", spaces(2) + Calls{"break 1 0"} + text("A ")),
        body_case("DotCommandIsNoText", "..PAGE\nA\n",
                  text("..PAGE") + Calls{"special 4", "break 1 0"} + text("A ")),
        body_case("LayoutSwitchIsNoText", "..LAYOUT001\n\nA\n",
                  text("..LAYOUT001") + Calls{"break 1 0"} + empty_layout() + Calls{"break 1 0"}
                      + text("A ")),
        body_case("TextAfterDotCommandCounts", "..PAGEx\nA\n",
                  text("..PAGE") + Calls{"special 4"} + text("x A ")),
        body_case("LineFeedThenDotCommand", "A\n..PAGE\nB\n",
                  text("A ..PAGE") + Calls{"special 4"} + text(" B ")),
        {"LineFeedAtEndOfInput", eof_doc("A\n"), plain_start() + text("A ") + input_end()},
        {"BreakAtEndOfInput", eof_doc("\n"), plain_start() + Calls{"break 1 0"} + input_end()},
        {"SpacesToEndOfInput", eof_doc("A\n   "), plain_start() + text("A ") + input_end()},

        body_case("ParagraphEnd", "AB\x14xyCD\n", text("AB") + Calls{"break 1 0"} + text("CD ")),
        body_case("ParagraphEndAtStart", "\x14xyA\n", Calls{"break 1 0"} + text("A ")),
        body_case("ParagraphEndDropsAnyTwoBytes", "A\x14\n\x08" "B\n",
                  text("A") + Calls{"break 1 0"} + text("B ")),
        body_case("ParagraphEndStartsAParagraph", "A\x14xy\nB\n",
                  text("A") + Calls{"break 1 0", "break 1 0"} + text("B ")),
        // After a paragraph end the next line goes through line start.
        body_case("ParagraphEndThenLeadingSpaces", "\x14xy   B\n",
                  Calls{"break 1 0"} + spaces(2) + text("B ")),
        body_case("ParagraphEndThenDotCommand", "A\x14xy..PAGE\n",
                  text("A") + Calls{"break 1 0"} + text("..PAGE") + Calls{"special 4", "break 1 0"}),
        body_case("ParagraphEndBoldAndSubscript", "\x12\x18" "A\x14xyB\n",
                  {"format 8 2 1 0", "format 8 11 1 0", "char 65", "format 8 11 0 0",
                   "format 8 2 0 0", "break 1 0", "char 66", "char 32"}),
        body_case("ParagraphEndAttributesWithSuperscript", "\x19\x12\x1C\x1F\x1D" "A\x14xy\n",
                  {"format 8 10 1 0", "format 8 2 1 0", "format 8 12 1 0", "format 8 4 1 0",
                   "format 8 8 1 0", "char 65", "format 8 10 0 0", "format 8 4 0 0",
                   "format 8 8 0 0", "format 8 2 0 0", "format 8 12 0 0", "break 1 0", "break 1 0"}),
        body_case("ParagraphEndAttributesWithSubscript", "\x1C\x18" "A\x14xy\n",
                  {"format 8 12 1 0", "format 8 11 1 0", "char 65", "format 8 11 0 0",
                   "format 8 12 0 0", "break 1 0", "break 1 0"}),
        body_case("ParagraphEndAttributesOffAlready", "\x12" "a\x12" "b\x14xy\n",
                  {"format 8 2 1 0", "char 97", "format 8 2 0 0", "char 98", "break 1 0",
                   "break 1 0"}),
        {"ParagraphEndAtEndOfInput", eof_doc("A\x14"),
         plain_start() + text("A") + Calls{"break 1 0"} + input_end()},
        {"ParagraphEndOneByteThenEnd", eof_doc("\x12" "A\x14x"),
         plain_start() + Calls{"format 8 2 1 0", "char 65", "format 8 2 0 0", "break 1 0"}
             + input_end()},
    };
}

} // namespace

// Defined outside the unnamed namespace, so it has external linkage and its name must stay unique
// within kqtest.
const std::vector<DecoderCase>& line_feed_cases() {
    // Built on the first call, so a caller running during static initialization still gets a
    // constructed table, and the returned reference stays valid between calls.
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

KQ_DECODER_TABLE(LineFeedAndParagraphEnd, line_feed_cases);

// The text count is 16 bits wide: after 65536 characters a line feed finds
// it at 0 again and breaks.
TEST(LineFeed, TextCountWrapsAt65536) {
    // The break leaves the count at 0, "b" raises it to 1, and so the last line feed gives a space
    // again.
    Calls wrapped = read_document(plain_doc(std::string(65536, 'a') + "\nb\n"), 0);
    // The 5 are the break, "b", its space and two closing calls. Being an assertion, it also keeps
    // the index below within the list.
    ASSERT_EQ(wrapped.size(), plain_start().size() + 65536 + 5);
    EXPECT_EQ(wrapped[plain_start().size() + 65536], "break 1 0");

    // One character fewer leaves the count at 65535, its highest value, so the line feed still
    // joins. The total again ends in 5, with a space in place of the break.
    Calls below = read_document(plain_doc(std::string(65535, 'a') + "\nb\n"), 0);
    ASSERT_EQ(below.size(), plain_start().size() + 65535 + 5);
    EXPECT_EQ(below[plain_start().size() + 65535], "char 32");
}

} // namespace kqtest
