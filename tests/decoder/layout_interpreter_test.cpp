// Layout definitions: the ruler (markers and position codes), the code line
// (FJ, FD, LD, BL, TS, RP) and its number reader, the order of the calls at
// its end, and what carries over from one layout to the next.
#include <gtest/gtest.h>

#include <cstdio>

#include "decoder_cases.h"
#include "test_document.h"

namespace kqtest {

namespace {

// The marker chooses the kind: '+' is 1, '<' is 2, '!' is 3, and both ',' and '.' are 4 with their
// own character code, 44 or 46, as alignChar. Positions are in twips, 144 to a column.
std::string tab(int kind, int alignChar, int position) {
    return call_line<SO_PUTTABSTOP>(kind, alignChar, 0, position);
}

// The opening and closing calls are expected for a layout without stops too, so each applied
// layout ends with this pair.
Calls tab_list(const Calls& stops = {}) {
    return Calls{"format 21 0 0 0"} + stops + Calls{"format 23 0 0 0"};
}

// Layout 1 applied by the first read of a document whose text is empty.
DecoderCase first_layout_case(std::string name, const std::string& ruler, const std::string& codeLine,
                              const Calls& layoutCalls, int fontSize = 0, int spacing = 240) {
    // fontSize and spacing have to agree with what layoutCalls sets, because the report of the
    // first read is given them separately. The defaults suit a definition that sets neither.
    return {std::move(name), tw_document("", {{1, ruler, codeLine}}),
            first_read_report(layoutCalls, fontSize, spacing) + text_end()};
}

// One layout of a chain. Its calls depend on the steps before it, since margins, line height and
// alignment carry over.
struct Step {
    std::string ruler;
    std::string codeLine;
    Calls calls; // what applying this layout reports
};

// Layout 1 at the first read, then a switch line to each further layout,
// each followed by a line "X".
DecoderCase chain_case(std::string name, const std::vector<Step>& steps, int fontSize = 0,
                       int spacing = 240) {
    std::vector<LayoutDef> layouts;
    std::string body;
    // Needs at least one step. fontSize and spacing describe the state after the first step only,
    // so later steps do not change them.
    Calls calls = first_read_report(steps[0].calls, fontSize, spacing);
    for (size_t i = 0; i < steps.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        layouts.push_back({number, steps[i].ruler, steps[i].codeLine});
        // The first read already applies layout 1, so it gets no switch line.
        if (i == 0) continue;
        char line[24];
        std::snprintf(line, sizeof line, "..LAYOUT%03d", number);
        body += std::string(line) + "\nX\n";
        // The break for the switch line is expected before the layout's own calls. The "X" after
        // them shows that reading went on at the next text line once the definition had been
        // applied.
        calls = calls + text(line) + Calls{"break 1 0"} + steps[i].calls + text("X ");
    }
    return {std::move(name), tw_document(body, layouts), calls + text_end()};
}

// A layout table that ends inside layout 1's definition, without 0x1A.
std::string cut_table(const std::string& definition) {
    // The definition follows the tag directly, so a caller that wants an empty ruler and data in
    // the code line starts with "\r", as in "\rTS12".
    return "..LYT +++LIFETREE\r\nLYT 001;MR" + definition;
}

// Markers "+01;" to "+nn;": stops at 144, 288, ... twips.
std::string ruler_stops(int count) {
    // Columns are written as two hexadecimal digits: the tenth marker is "+0A;" and its stop lies
    // at 1440.
    std::string ruler;
    for (int k = 1; k <= count; ++k) {
        char code[8];
        std::snprintf(code, sizeof code, "+%02X;", k);
        ruler += code;
    }
    return ruler;
}

// The calls that ruler_stops(count) should lead to, as long as the table has room; for 31 markers
// only 30 stops are expected.
Calls stop_calls(int count) {
    Calls calls;
    for (int k = 1; k <= count; ++k) calls.push_back(tab(1, 0, k * 144));
    return calls;
}

Calls spacing(int value) { return {"spacing 3 " + std::to_string(value) + " 0 0"}; }

// RP with the value text: the spacing it gives is reported as spacing * 240 / 120.
DecoderCase rp_case(std::string name, const std::string& value, int reported) {
    // The expected numbers fit a sum in hundredths at the default line height: add 100, multiply
    // by 120, divide by 100 dropping the remainder, then double. For "12.345" the reader gives
    // 1234, 1334 becomes 1600, and 3200 is reported. The value is passed twice because it appears
    // both among the layout's calls and in the report of the first read.
    return first_layout_case(std::move(name), "", "RP" + value, spacing(reported) + tab_list(), 0,
                             reported);
}

// The left margin is one column less than its code: 0B is 11, so 10 * 144 = 1440. The first-line
// marker adds 5 * 144 = 720 to that, giving 2160. The right edge 55 is column 85, or 12240 twips,
// and leaves a right indent of 0; by the same measure "/41;" is 9360 and leaves 2880.
const char* const kBigRuler = "\\0B;/55;+14;!1E;,28;.32;<3C;#05;";

// The line heights expected in the code-line rows fit 1440 / n for LD and 2880 / n for BL, so LD6
// and BL12 both give 240. FD decides which of the two counts: on takes BL, off takes LD, and
// without FD the later one wins. It acts on the codes behind it only, which is why LD4 before FDt
// still gives 360 and the LD8 after it changes nothing.
std::vector<DecoderCase> make_cases() {
    // The unusual positions follow from plain digit arithmetic. In "+5;" the missing second digit
    // counts as 0 - 48, so 5 * 16 - 48 = 32 columns, or 4608 twips. In "+0a;" the letter gives 97
    // - 55 = 42 columns, or 6048. Positions wrap at 16 bits: "+FF;" is 255 * 144 = 36720, which
    // becomes -28816. End of data in a code acts like the missing digit: "+1" gives 16 - 48 = -32
    // columns, or -4608.
    std::vector<DecoderCase> cases = {
        first_layout_case("BigRuler", kBigRuler, "FJt;LD6;TS12;RP1;",
                          Calls{"format 13 1440 0 2160", "format 12 4 0 0", "fontsize 12"}
                              + spacing(480)
                              + tab_list({tab(1, 0, 2880), tab(3, 0, 4320), tab(4, 44, 5760),
                                          tab(4, 46, 7200), tab(2, 0, 8640)}),
                          12, 480),
        first_layout_case("EmptyDefinition", "", "", tab_list()),

        // Ruler markers and position codes.
        first_layout_case("ThirdPositionByteDropped", "+0A5;+14;", "",
                          tab_list({tab(1, 0, 1440), tab(1, 0, 2880)})),
        // The third byte ends the code: a marker right after it counts.
        first_layout_case("ThirdPositionByteEndsCode", "+0A5+14;", "",
                          tab_list({tab(1, 0, 1440), tab(1, 0, 2880)})),
        first_layout_case("ThirdPositionByteCR", "+14", "TS12;", tab_list({tab(1, 0, 2880)})),
        first_layout_case("CRInsidePositionCode", "+1\r4;", "TS12;",
                          Calls{"fontsize 12"} + tab_list({tab(1, 0, -2736)}), 12),
        first_layout_case("OneCharacterPosition", "+5;", "", tab_list({tab(1, 0, 4608)})),
        first_layout_case("EmptyPosition", "+;", "", tab_list({tab(1, 0, 13568)})),
        first_layout_case("PositionAbove32767", "+FF;", "", tab_list({tab(1, 0, -28816)})),
        first_layout_case("LowerCaseHexDigit", "+0a;", "", tab_list({tab(1, 0, 6048)})),
        first_layout_case("LeftMarginColumn0", "\\00;", "",
                          Calls{"format 13 -144 2880 -144"} + tab_list()),
        first_layout_case("AtSignDropsItsPosition", "@0A;+14;", "", tab_list({tab(1, 0, 2880)})),
        first_layout_case("OtherRulerBytesSkipped", "xx+14;yy-=|", "", tab_list({tab(1, 0, 2880)})),
        first_layout_case("FirstLineAlone", "#0A;", "", Calls{"format 13 0 2880 1440"} + tab_list()),
        first_layout_case("ThirtyOneStops", ruler_stops(31), "TS9;",
                          Calls{"fontsize 9"} + tab_list(stop_calls(30)), 9),
        first_layout_case("FullRulerPassesOverMarkers", ruler_stops(30) + "\\0B;#05;", "",
                          tab_list(stop_calls(30))),
        first_layout_case("FirstLineThenThirtyStops", "#05;" + ruler_stops(30), "",
                          Calls{"format 13 0 2880 720"} + tab_list(stop_calls(30))),

        // Code line: FJ and FD words, unknown codes, skipping through ";".
        first_layout_case("FjWithoutWord", "", "FJ;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("FjTrueWord", "", "FJtrue;TS12;",
                          Calls{"format 12 4 0 0", "fontsize 12"} + tab_list(), 12),
        first_layout_case("FjOtherWord", "", "FJx;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("FjfWhileOff", "", "FJf;", tab_list()),
        first_layout_case("FdOnTakesBl", "", "FDt;LD6;BL8;", spacing(360) + tab_list(), 0, 360),
        first_layout_case("FdOffTakesLd", "", "FDf;LD8;BL6;", spacing(180) + tab_list(), 0, 180),
        first_layout_case("NoFdLaterWins", "", "LD6;BL8;", spacing(360) + tab_list(), 0, 360),
        first_layout_case("NoFdLaterWinsLd", "", "BL8;LD4;", spacing(360) + tab_list(), 0, 360),
        first_layout_case("FdActsOnLaterCodes", "", "LD4;FDt;LD8;", spacing(360) + tab_list(), 0, 360),
        first_layout_case("FdWithoutWordIsOff", "", "FD;BL8;", tab_list()),
        first_layout_case("FdTrueWord", "", "FDtrue;BL8;", spacing(360) + tab_list(), 0, 360),
        first_layout_case("FdOnLdMakesNoSpacing", "", "FDt;LD6;", tab_list()),
        first_layout_case("BlTwelve", "", "BL12;", spacing(240) + tab_list()),
        first_layout_case("UnknownCodeSkipped", "", "XX5;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("FThenSemicolon", "", "F;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("FThenOtherByte", "", "FXTS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("FThenCR", "", "F\rTS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("LThenSemicolon", "", "L;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("LThenOtherByte", "", "LXTS12;TS9;", Calls{"fontsize 9"} + tab_list(), 9),
        first_layout_case("SkipPassesCR", "", "XY\rTS12;", tab_list()),
        first_layout_case("EmptyCodes", "", ";;TS12;", Calls{"fontsize 12"} + tab_list(), 12),
        first_layout_case("LowerCaseCode", "", "ts12;", tab_list()),
        first_layout_case("TsWithoutSemicolon", "", "TS12", Calls{"fontsize 12"} + tab_list(), 12),

        // Values.
        first_layout_case("Rp20Ignored", "", "RP20;", tab_list()),
        rp_case("Rp1999", "19.99;", 5036),
        rp_case("Rp0", "0;", 240),
        rp_case("Rp1", "1;", 480),
        // 2147483700 wraps negative; compared unsigned it is above 1999.
        first_layout_case("RpNegativeIgnored", "", "RP21474837;", tab_list()),
        first_layout_case("Ts10Point5", "", "TS10.5;", Calls{"fontsize 10"} + tab_list(), 10),
        first_layout_case("TsEmpty", "", "TS;", Calls{"fontsize 0"} + tab_list()),
        first_layout_case("Ts700", "", "TS700;", Calls{"fontsize 700"} + tab_list(), 700),
        // 2147483700 is negative in 32 bits; the division is signed.
        first_layout_case("TsSignedDivision", "", "TS21474837;", Calls{"fontsize 20973"} + tab_list(),
                          20973),
        first_layout_case("LastValueWins", "", "TS10;TS12;RP1;RP0;",
                          Calls{"fontsize 12"} + spacing(240) + tab_list(), 12),
        // LD or BL reading 0 leave the line height; the spacing is reported.
        first_layout_case("LdZero", "", "LD0;", spacing(240) + tab_list()),
        first_layout_case("BlEmpty", "", "BL;", spacing(240) + tab_list()),
        // A number that wraps to -1: line height -144000, the report keeps
        // the low 32 bits of 120 * 4294823296.
        first_layout_case("LdWrapsToMinusOne", "", "LD1030792151.03;", spacing(35647394) + tab_list(),
                          0, 35647394),

        // The number reader, seen through RP.
        rp_case("NumberThirdFractionDigit", "12.345;", 3200),
        rp_case("NumberPointFirst", ".5;", 360),
        rp_case("NumberPointLast", "3.;", 960),
        rp_case("NumberPointAlone", ".;", 240),
        rp_case("NumberMinusSkipped", "-5;", 1440),
        rp_case("NumberSignsAnywhere", "+1-2;", 3120),
        rp_case("NumberSecondPoint", "1.2.3;", 1032),
        rp_case("NumberZeroFraction", "0.05;", 252),
        rp_case("NumberThreeFractionDigits", "1.234;", 534),
        rp_case("NumberWraps", "42949673;", 248),
        rp_case("NumberDigitsWrap", "4294967296;", 240),
        rp_case("NumberBlankFirst", " 1;", 240),
        // The blank that ends 1.5 is consumed; the skip drops "TS9;".
        rp_case("NumberBlankEnds", "1.5 TS9;", 600),

        // Carried from one layout to the next.
        chain_case("RightEdgeAloneKeepsLeftIndent",
                   {{"\\0B;/50;", "", Calls{"format 13 1440 720 1440"} + tab_list()},
                    {"/41;", "", Calls{"format 13 1440 2880 1440"} + tab_list()}}),
        chain_case("FirstLineIsNotCarried",
                   {{"#05;", "", Calls{"format 13 0 2880 720"} + tab_list()},
                    {"/41;", "", Calls{"format 13 0 2880 0"} + tab_list()}}),
        chain_case("NoMarginsNoIndentCall",
                   {{"\\0B;", "", Calls{"format 13 1440 2880 1440"} + tab_list()},
                    {"+14;", "", tab_list({tab(1, 0, 2880)})},
                    {"#01;", "", Calls{"format 13 1440 2880 1584"} + tab_list()}}),
        chain_case("TabListRebuilt",
                   {{"+14;+1E;", "", tab_list({tab(1, 0, 2880), tab(1, 0, 4320)})},
                    {".0A;", "", tab_list({tab(4, 46, 1440)})},
                    {"", "", tab_list()}}),
        chain_case("LineHeightCarried",
                   {{"", "LD4;", spacing(360) + tab_list()},
                    {"", "LD0;", spacing(360) + tab_list()},
                    {"", "BL;", spacing(360) + tab_list()},
                    {"", "LD 6;", spacing(360) + tab_list()},
                    {"", "RP1;", spacing(720) + tab_list()}},
                   0, 360),
        chain_case("FjtTwiceMakesNoCall",
                   {{"", "FJt;", Calls{"format 12 4 0 0"} + tab_list()}, {"", "FJt;", tab_list()}}),
        // The first read leaves alignment 1 with justification on.
        chain_case("FjfAfterFirstReadMakesNoCall",
                   {{"", "FJt;", Calls{"format 12 4 0 0"} + tab_list()},
                    {"", "FJf;", tab_list()},
                    {"", "", tab_list()}}),
        chain_case("FjfAfterFjt",
                   {{"", "", tab_list()},
                    {"", "FJt;", Calls{"format 12 4 0 0"} + tab_list()},
                    {"", "FJf;", Calls{"format 12 1 0 0"} + tab_list()}}),
        chain_case("EmptyLayoutEndsJustification",
                   {{"", "FJt;", Calls{"format 12 4 0 0"} + tab_list()},
                    {"", "", Calls{"format 12 1 0 0"} + tab_list()}}),
        chain_case("NoFjEndsJustificationAfterSpacing",
                   {{"", "", tab_list()},
                    {"/41;", "FJt;", Calls{"format 13 0 2880 0", "format 12 4 0 0"} + tab_list()},
                    {"", "RP1;TS9;", Calls{"fontsize 9"} + spacing(480)
                                         + Calls{"format 12 1 0 0"} + tab_list()}}),

        // End of data inside the definition ends the whole definition.
        {"EndOfDataInRuler", cut_table("\\0B;+14"),
         first_read_report(Calls{"format 13 1440 2880 1440"} + tab_list({tab(1, 0, 2880)}))
             + text_end()},
        {"EndOfDataInPositionCode", cut_table("+1"),
         first_read_report(tab_list({tab(1, 0, -4608)})) + text_end()},
        {"EndOfDataInCodeLine", cut_table("\rTS12"),
         first_read_report(Calls{"fontsize 12"} + tab_list(), 12) + text_end()},
        {"EndOfDataInSkip", cut_table("\rTS12;XY"),
         first_read_report(Calls{"fontsize 12"} + tab_list(), 12) + text_end()},
        {"EndOfDataAfterFj", cut_table("\rFJt"),
         first_read_report(Calls{"format 12 4 0 0"} + tab_list()) + text_end()},
        {"EndOfDataInLdValue", cut_table("\rRP1;LD"),
         first_read_report(spacing(480) + tab_list(), 0, 480) + text_end()},
    };

    // With a full table the first-line pair keeps its place: the 31st tab of
    // a line reaches it.
    std::string tabs31 = std::string(31, '\t') + "\x08\x04\x03\x08\n";
    // One call for each tab. The bytes behind the tabs then lead to a "format 13" call whose first
    // number is the position held by the tab pair that the last tab reached, which makes the
    // table's end visible from outside.
    Calls specials(31, "special 1");
    // Thirty stops fill pairs 1 to 30, and the first-line position 720 sits in pair 31. The 31st
    // tab reaches it, so 720 is expected as the new left indent.
    cases.push_back({"FullRulerKeepsFirstLinePair",
                     tw_document(tabs31, {{1, "#05;" + ruler_stops(30), ""}}),
                     first_read_report(Calls{"format 13 0 2880 720"} + tab_list(stop_calls(30)))
                         + specials + Calls{"format 13 720 2880 720", "break 1 0"} + text_end()});
    // The same text without a first-line marker: pair 31 then yields 0, so the 720 above can only
    // come from "#05;".
    cases.push_back({"ThirtyStopsNoFirstLine", tw_document(tabs31, {{1, ruler_stops(30), ""}}),
                     first_read_report(tab_list(stop_calls(30))) + specials
                         + Calls{"format 13 0 2880 0", "break 1 0"} + text_end()});
    // One tab fewer, because with 29 stops the pair to look at is the 30th.
    std::string tabs30 = std::string(30, '\t') + "\x08\x04\x03\x08\n";
    // With room left in the table, the terminator stands right behind the last stop. The 30th tab
    // lands on it, and its -1 shows up as the left indent.
    cases.push_back({"TwentyNineStopsThenTerminator", tw_document(tabs30, {{1, ruler_stops(29), ""}}),
                     first_read_report(tab_list(stop_calls(29))) + Calls(30, "special 1")
                         + Calls{"format 13 -1 2880 0", "break 1 0"} + text_end()});
    return cases;
}

} // namespace

// Built once, at the first call, and never changed afterwards, so the reference can be kept for
// the whole run.
const std::vector<DecoderCase>& layout_cases() {
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

// Passes the function itself, so the table does not have to exist yet at this point.
KQ_DECODER_TABLE(LayoutInterpreter, layout_cases);

// After the end of data in a ruler nothing more is read: the only Reads
// that deliver nothing are those of the index scan and of the ruler.
TEST(LayoutInterpreter, ReadsNothingAfterEndOfDataInDefinition) {
    // The data ends inside the ruler, straight after the two digits of a position code, with no CR
    // to lead on to a code line.
    TestDocument doc(cut_table("\\0B;+14"));
    // This single read covers both the index scan and the applying of layout 1, so each of the two
    // runs into the end of the data once. If it failed, the count below would mean nothing, hence
    // ASSERT.
    ASSERT_EQ(doc.read(), 0);
    int emptyReads = 0;
    // A Read answered with 0 delivered no bytes. Reads that return data are left out, as their
    // number depends on the sizes asked for.
    for (const HostCall& c : doc.file().calls)
        if (c.op == HostOp::Read && c.answer == 0) ++emptyReads;
    // Going on to the code line after the ruler had met the end would try to read again and add a
    // third empty Read.
    EXPECT_EQ(emptyReads, 2);
}

} // namespace kqtest
