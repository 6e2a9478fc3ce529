// Line starts: leading spaces against the left indent and the first-line
// position, and the markers a line may begin with: layout switch lines, the
// line that ends the text body, command lines.
#include <gtest/gtest.h>

#include <cstring>

#include "decoder_cases.h"
#include "test_document.h"

namespace kqtest {

namespace {

using namespace std::string_literals;

Calls tab_list() { return empty_layout(); }

// Layout 1 with the ruler given, then the text.
DecoderCase ruler_case(std::string name, const std::string& ruler, const Calls& rulerCalls,
                       const std::string& body, const Calls& bodyCalls) {
    return {std::move(name), tw_document(body, {{1, ruler, ""}}),
            first_read_report(rulerCalls + tab_list()) + bodyCalls + text_end()};
}

const LayoutDef kLayout2 = {2, "/41;", ""};
const Calls kLayout2Calls = Calls{"format 13 0 2880 0"} + tab_list();
const LayoutDef kLayout3 = {3, "+14;", ""};
const Calls kLayout3Calls = {"format 21 0 0 0", "tabstop 1 0 0 2880", "format 23 0 0 0"};
const LayoutDef kLayout5 = {5, "\\0B;", "TS9;"};
const Calls kLayout5Calls = Calls{"format 13 1440 2880 1440", "fontsize 9"} + tab_list();
const LayoutDef kLayout12 = {12, "#0A;", ""};
const Calls kLayout12Calls = Calls{"format 13 0 2880 1440"} + tab_list();
const LayoutDef kLayout250 = {250, "/46;", "TS11;"};
const Calls kLayout250Calls = Calls{"format 13 0 2160 0", "fontsize 11"} + tab_list();

// The first two lines of a document, read as the definition of a layout
// without a slot (offset 0), and what they give as text and as a layout.
const std::string kOffsetZeroLines = "/46;\rTS9;\r\n";
const Calls kOffsetZeroText = text("/46;TS9; ");
const Calls kOffsetZeroCalls = Calls{"format 13 0 2160 0", "fontsize 9"} + tab_list();

const std::vector<LayoutDef> kLayouts = {kLayout2, kLayout3, kLayout5, kLayout12, kLayout250};

DecoderCase text_case(std::string name, const std::string& body, const Calls& bodyCalls,
                      std::vector<int> stops = {}) {
    return {std::move(name), plain_doc(body, kLayouts), plain_start() + bodyCalls + text_end(),
            std::move(stops)};
}

// A switch line whose layout has no slot: the two first lines apply.
DecoderCase no_slot_case(std::string name, const std::string& field) {
    return text_case(std::move(name), kOffsetZeroLines + "..LAYOUT" + field + "\nX\n",
                     kOffsetZeroText + text("..LAYOUT" + field) + Calls{"break 1 0"}
                         + kOffsetZeroCalls + text("X "));
}

Calls switched(const std::string& line, const Calls& layoutCalls) {
    return text(line) + Calls{"break 1 0"} + layoutCalls;
}

std::vector<DecoderCase> make_cases() {
    return {
        // Leading spaces: the first is absorbed, the k-th judged with (k-1) x 144.
        body_case("ThreeSpaces", "   X\n", spaces(2) + text("X ")),
        body_case("SingleSpace", " X\n", text("X ")),
        ruler_case("LeftIndent288ThreeSpaces", "\\03;", {"format 13 288 2880 288"}, "   X\n", text("X ")),
        ruler_case("LeftIndent288FourSpaces", "\\03;", {"format 13 288 2880 288"}, "    X\n",
                   spaces(1) + text("X ")),
        ruler_case("FirstLine720SixSpaces", "#05;", {"format 13 0 2880 720"}, "      X\n", text("X ")),
        ruler_case("FirstLine720SevenSpaces", "#05;", {"format 13 0 2880 720"}, "       X\n",
                   spaces(1) + text("X ")),
        // Compared unsigned, a negative left indent absorbs every space.
        ruler_case("NegativeLeftIndent", "\\00;", {"format 13 -144 2880 -144"}, "          X\n",
                   text("X ")),
        ruler_case("NegativeFirstLine", "#FF;", {"format 13 0 2880 -28816"}, "   X\n",
                   spaces(2) + text("X ")),
        // Past 227 spaces the indent stays at 32767.
        ruler_case("LongRunStopsGrowing", "\\E3;", {"format 13 32544 2880 32544"},
                   std::string(230, ' ') + "X\n", spaces(3) + text("X ")),
        body_case("LongRunLeftIndentZero", std::string(300, ' ') + "X\n", spaces(299) + text("X ")),
        body_case("SpacesAfterParagraphEnd", "A\x14xy   B\n",
                  text("A") + Calls{"break 1 0"} + spaces(2) + text("B ")),

        // Layout switch lines.
        text_case("SwitchLayout005", "..LAYOUT005\nText\n",
                  switched("..LAYOUT005", kLayout5Calls) + text("Text ")),
        text_case("SwitchTwfmt012", "..TWFMT 012\nX\n", switched("..TWFMT 012", kLayout12Calls) + text("X ")),
        // The number field is three bytes: the line feed and the next byte too.
        text_case("SwitchShortNumber", "..LAYOUT5\nAB\nC\n",
                  switched("..LAYOUT5\nA", kLayout5Calls) + text("C ")),
        text_case("SwitchNumberWithBlanks", "..LAYOUT  5\nX\n",
                  switched("..LAYOUT  5", kLayout5Calls) + text("X ")),
        text_case("SwitchNumberWithSign", "..LAYOUT+05\nX\n",
                  switched("..LAYOUT+05", kLayout5Calls) + text("X ")),
        text_case("SwitchRestOfLineDropped", "..LAYOUT005 whatever \x12\x08\nX\n",
                  switched("..LAYOUT005", kLayout5Calls) + text("X ")),
        text_case("SwitchAfterText", "A\n..LAYOUT002\nX\n",
                  text("A ") + switched("..LAYOUT002", kLayout2Calls) + text("X ")),
        text_case("SwitchAfterSpaces", "  ..LAYOUT002\nX\n",
                  spaces(1) + switched("..LAYOUT002", kLayout2Calls) + text("X ")),
        text_case("SwitchNulInField", kOffsetZeroLines + "..LAYOUT0\0" "5\nX\n"s,
                  kOffsetZeroText + switched("..LAYOUT0", kOffsetZeroCalls) + text("X ")),
        // The line below a switch line gets the dot test only.
        text_case("TwoSwitchLines", "..LAYOUT002\n..LAYOUT003\nX\n",
                  switched("..LAYOUT002", kLayout2Calls) + text("..L") + text("AYOUT003 X ")),
        text_case("LytLineBelowSwitch", "..LAYOUT002\n..LYT xx\nX\n",
                  switched("..LAYOUT002", kLayout2Calls) + text("..L") + text("YT xx X ")),
        text_case("PageBelowSwitch", "..LAYOUT002\n..PAGE\nX\n",
                  switched("..LAYOUT002", kLayout2Calls) + text("..PAGE")
                      + Calls{"special 4", "break 1 0"} + text("X ")),
        // layoutNo is the layout number itself, in window 1 as in window 0.
        text_case("SwitchBetweenWindows", "..LAYOUT250\nX\n..LAYOUT002\nY\n..LAYOUT250\nZ\n",
                  switched("..LAYOUT250", kLayout250Calls) + text("X ")
                      + switched("..LAYOUT002", kLayout2Calls) + text("Y ")
                      + switched("..LAYOUT250", kLayout250Calls) + text("Z ")),
        no_slot_case("Layout000", "000"),
        no_slot_case("LayoutMinus01", "-01"),
        no_slot_case("LayoutEmptySlot", "007"),
        no_slot_case("LayoutWithoutDigits", "abc"),
        no_slot_case("Layout999", "999"),
        no_slot_case("Layout201", "201"),
        {"SwitchEndsInNumberField", eof_doc("\n..LAYOUT0"),
         plain_start() + Calls{"break 1 0"} + text("..LAYOUT0") + Calls{"char 255", "char 255", "break 1 0"}
             + empty_layout() + input_end()},
        {"SwitchLineAtEndOfInput", eof_doc("\n..LAYOUT001"),
         plain_start() + Calls{"break 1 0"} + text("..LAYOUT001") + Calls{"break 1 0"} + empty_layout()
             + input_end()},

        // Stops at a switch line: the next read applies the new layout and
        // begins with the next line, which gets a full line start.
        text_case("StopAtSwitch", "..LAYOUT005\nX\n",
                  text("..LAYOUT005") + Calls{"break 1 0"} + stop() + later_read_report(kLayout5Calls)
                      + text("X "),
                  {1}),
        text_case("StopAtSwitchThenSwitchLine", "..LAYOUT002\n..LAYOUT003\nX\n",
                  text("..LAYOUT002") + Calls{"break 1 0"} + stop() + later_read_report(kLayout2Calls)
                      + switched("..LAYOUT003", kLayout3Calls) + text("X "),
                  {1}),
        text_case("StopAtSwitchThatReloaded", "..LAYOUT250\nX\n",
                  text("..LAYOUT250") + Calls{"break 1 0"} + stop()
                      + later_read_report(kLayout250Calls) + text("X "),
                  {1}),
        text_case("StopAtSwitchBackToWindow0", "..LAYOUT250\nX\n..LAYOUT005\nY\n",
                  switched("..LAYOUT250", kLayout250Calls) + text("X ") + text("..LAYOUT005")
                      + Calls{"break 1 0"} + stop()
                      + later_read_report(Calls{"format 13 1440 2160 1440", "fontsize 9"} + tab_list(), 11)
                      + text("Y "),
                  {2}),

        // Lines that are no switch lines.
        text_case("LytLineEndsText", "A\n..LYT xyz\nB\n", text("A ")),
        text_case("LytLineAfterBreak", "\n..LYT \nB\n", Calls{"break 1 0"}),
        text_case("LytWithoutSpace", "..LYT\nA\n", text("..L") + text("YT A ")),
        text_case("DotThenLetter", ".A\n", text(".A ")),
        text_case("SwitchKeywordMidLine", "A..LAYOUT005\n", text("A..LAYOUT005 ")),
        text_case("SwitchKeywordLowerCase", "..layout002\nX\n", text("..l") + text("ayout002 X ")),
        text_case("TwfmtWithoutSpace", "..TWFMTX002\nX\n", text("..T") + text("WFMTX002 X ")),
        text_case("NulInMarker", "..LAY\0OUT002\nX\n"s,
                  text("..L") + text("AY") + Calls{"special 6"} + text("OUT002 X ")),
        {"MarkerTestAtEndOfInput", eof_doc("\n..LAY"),
         plain_start() + Calls{"break 1 0"} + text("..L") + text("AY") + input_end()},
    };
}

} // namespace

const std::vector<DecoderCase>& line_start_cases() {
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

KQ_DECODER_TABLE(LineStart, line_start_cases);

int32_t saved_pos(const SavedState& s) {
    int32_t pos;
    std::memcpy(&pos, s.data(), sizeof pos); // savedPos leads TwSave
    return pos;
}

// A stop at a switch line leaves the stream at the start of the next line,
// also when the switch had to reload the layout window.
TEST(LineStart, StopAtSwitchLeavesStreamAtNextLine) {
    for (const char* number : {"005", "250"}) {
        std::string body = std::string("..LAYOUT") + number + "\nX\n";
        TestDocument doc(plain_doc(body, kLayouts));
        doc.recorder().stop_at({1});
        ASSERT_EQ(doc.read(), 0);
        ASSERT_EQ(doc.recorder().calls.back(), "break 1 0");
        EXPECT_EQ(saved_pos(doc.save()), 12) << number;
        doc.tell();
        EXPECT_EQ(saved_pos(doc.save()), 12) << number;
    }
}

} // namespace kqtest
