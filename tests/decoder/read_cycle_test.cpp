// The read cycle: what the first read and every later read report before
// they decode, the three ways a read ends, the signature scan.
#include <gtest/gtest.h>

#include <cstring>

#include "core/tw_proc.h"
#include "decoder_cases.h"
#include "test_document.h"

namespace kqtest {

namespace {

using namespace std::string_literals;

const Calls kAttributesOn = {"format 8 2 1 0", "format 8 12 1 0", "format 8 4 1 0",
                             "format 8 11 1 0", "format 8 8 1 0"};

std::vector<DecoderCase> make_cases() {
    const Calls justified = Calls{"format 12 4 0 0"} + empty_layout();
    return {
        // Alignment 1 comes after the first layout, whatever it set; the
        // layout's justification stays on.
        {"FirstReadJustifiedLayout", tw_document("", {{1, "\\0B;", "FJt;TS12;"}}),
         first_read_report(Calls{"format 13 1440 2880 1440", "format 12 4 0 0", "fontsize 12"}
                               + empty_layout(),
                           12)
             + text_end()},
        {"JustificationKeptThroughFirstRead",
         tw_document("..LAYOUT002\nX\n", {{1, "", "FJt;"}, {2, "", ""}}),
         first_read_report(justified) + text("..LAYOUT002")
             + Calls{"break 1 0", "format 12 1 0 0"} + empty_layout() + text("X ") + text_end()},
        {"LaterReadAfterStopAtLineFeed", plain_doc("\nA\n"),
         plain_start() + Calls{"break 1 0"} + stop() + later_read_report(empty_layout()) + text("A ")
             + text_end(),
         {1}},
        {"LaterReadsAtEveryBreak", plain_doc("\n\n\nA\n"),
         plain_start() + Calls{"break 1 0"} + stop() + later_read_report(empty_layout())
             + Calls{"break 1 0"} + stop() + later_read_report(empty_layout()) + Calls{"break 1 0"}
             + stop() + later_read_report(empty_layout()) + text("A ") + text_end(),
         {1, 2, 3}},
        {"AttributesReportedAgain", plain_doc("\x12\x1C\x1F\x18\x1D\nA\n"),
         plain_start() + kAttributesOn + Calls{"break 1 0"} + stop()
             + later_read_report(empty_layout(), 0, 240, kAttributesOn) + text("A ") + text_end(),
         {1}},
        {"SuperscriptReportedBeforeUnderline", plain_doc("\x1D\x19\nA\n"),
         plain_start() + Calls{"format 8 8 1 0", "format 8 10 1 0", "break 1 0"} + stop()
             + later_read_report(empty_layout(), 0, 240, {"format 8 10 1 0", "format 8 8 1 0"})
             + text("A ") + text_end(),
         {1}},
        {"StopAtParagraphEnd", plain_doc("\x12" "A\x14xyB\n"),
         plain_start() + Calls{"format 8 2 1 0", "char 65", "format 8 2 0 0", "break 1 0"} + stop()
             + later_read_report(empty_layout()) + text("B ") + text_end(),
         {1}},
        // The next read gives the byte after the two dropped bytes to line start.
        {"StopAtParagraphEndThenSpaces", plain_doc("A\x14xy   B\n"),
         plain_start() + text("A") + Calls{"break 1 0"} + stop() + later_read_report(empty_layout())
             + spaces(2) + text("B ") + text_end(),
         {1}},
        {"FontSizeCodeReportedAgain", plain_doc("\x08\x05\x02\x0C\x05\x08\nA\n"),
         plain_start() + Calls{"fontsize 12", "break 1 0"} + stop()
             + later_read_report(empty_layout(), 12) + text("A ") + text_end(),
         {1}},
        // A layout's type size is reported before the layout sets it again.
        {"LayoutTypeSizeReportedAgain", tw_document("\nA\n", {{1, "", "TS9;"}}),
         first_read_report(Calls{"fontsize 9"} + empty_layout(), 9) + Calls{"break 1 0"} + stop()
             + later_read_report(Calls{"fontsize 9"} + empty_layout(), 9) + text("A ") + text_end(),
         {1}},
        // A command line's alignment is no state of the decoder.
        {"HeadAlignmentNotKept", plain_doc("..HEAD1EC\nA\n"),
         plain_start() + text("..HEAD1EC") + Calls{"format 12 3 0 0", "break 1 0"} + stop()
             + later_read_report(empty_layout()) + text("A ") + text_end(),
         {1}},
        {"JustifiedLayoutLaterRead", tw_document("\nA\n", {{1, "", "FJt;"}}),
         first_read_report(justified) + Calls{"break 1 0"} + stop()
             + later_read_report(empty_layout()) + text("A ") + text_end(),
         {1}},
        {"JustifiedAlignmentReportedAgain",
         tw_document("..LAYOUT002\n\nA\n", {{1, "", ""}, {2, "", "FJt;"}}),
         plain_start() + text("..LAYOUT002") + Calls{"break 1 0"} + justified + Calls{"break 1 0"}
             + stop() + later_read_report(empty_layout(), 0, 240, {}, 4) + text("A ") + text_end(),
         {2}},
        {"SpacingReportedAgain", tw_document("\nA\n", {{1, "", "LD4;RP1;"}}),
         first_read_report(Calls{"spacing 3 720 0 0"} + empty_layout(), 0, 720) + Calls{"break 1 0"}
             + stop() + later_read_report(Calls{"spacing 3 720 0 0"} + empty_layout(), 0, 720)
             + text("A ") + text_end(),
         {1}},
        // A stop at a line feed comes before its spaces are dropped: the
        // next read gives them to line start.
        {"StopAtLineFeedThenSpaces", plain_doc("\n   B\n"),
         plain_start() + Calls{"break 1 0"} + stop() + later_read_report(empty_layout()) + spaces(2)
             + text("B ") + text_end(),
         {1}},
        // The three ends of a read.
        {"EndsAtTextEnd", plain_doc("A\n"), plain_start() + text("A ") + text_end()},
        {"EndsAtEndOfInput", eof_doc("A"), plain_start() + text("A") + input_end()},
        {"EndsAtHostStop", plain_doc("A\x14xy"), plain_start() + text("A") + Calls{"break 1 0"} + stop()
             + later_read_report(empty_layout()) + text_end(), {1}},
    };
}

} // namespace

const std::vector<DecoderCase>& read_cycle_cases() {
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

KQ_DECODER_TABLE(ReadCycle, read_cycle_cases);

TEST(ReadCycle, ReadAfterEndOfInputReportsStateAgain) {
    TestDocument doc(eof_doc("\x12" "A"));
    ASSERT_EQ(doc.read(), -1);
    doc.recorder().calls.clear();
    EXPECT_EQ(doc.read(), -1);
    EXPECT_EQ(join(doc.recorder().calls),
              join(later_read_report(empty_layout(), 0, 240, {"format 8 2 1 0"})
                   + Calls{"break 2 0"}));
}

// The answer to a break is compared with 1 as a 16-bit value.
TEST(ReadCycle, BreakAnswerIsTakenAs16Bits) {
    const struct {
        int32_t answer;
        bool stops;
    } answers[] = {{1, true}, {0x10001, true}, {-65535, true}, {0x10000, false},
                   {2, false}, {-1, false}, {0, false}};
    for (const auto& a : answers) {
        TestDocument doc(plain_doc("\nA\n"));
        doc.recorder().breakAnswer = [&a](int32_t, int) { return a.answer; };
        EXPECT_EQ(doc.read(), 0);
        const Calls& calls = doc.recorder().calls;
        EXPECT_EQ(calls.back(), a.stops ? "break 1 0" : "break 2 0") << a.answer;
    }
}

// The answer to the end break is not looked at.
TEST(ReadCycle, EndBreakAnswerIgnored) {
    TestDocument doc(eof_doc("A\nB"));
    doc.recorder().breakAnswer = [](int32_t, int) { return 1; };
    EXPECT_EQ(doc.read(), -1);
    EXPECT_EQ(doc.recorder().calls.back(), "break 2 0");
}

struct SignatureRow {
    const char* name;
    std::string document;
    int32_t windowStart0;
};

// windowStarts[0] is the offset just after the first signature, or the end
// of input when there is none.
TEST(ReadCycle, SignatureScan) {
    const SignatureRow rows[] = {
        {"AtStart", "+++LIFETREE\r\r", 11},
        {"AfterOtherByte", "x+++LIFETREE\r\r", 12},
        {"BrokenRunThenSignature", "++x+++LIFETREE\r\r", 14},
        {"FirstOfTwo", "+++LIFETREE\r\r+++LIFETREE", 11},
        {"FourPlusSigns", "++++LIFETREE\r\r", 14},
        {"FourPlusSignsThenOne", "++++LIFETREE+++LIFETREE", 23},
        {"FailedWordSkipsItsBytes", "+++++++LIFETREE\r\r", 17},
        {"NulInWord", "+++LIFE\0TREE\r\r"s, 14},
        {"CutWord", "+++LIFETRE", 10},
        {"LowerCase", "+++lifetree\r\r", 13},
        {"None", "\r\rtext", 6},
    };
    for (const SignatureRow& row : rows) {
        TestDocument doc(row.document);
        doc.read();
        EXPECT_EQ(doc.proc()->save.windowStarts[0], row.windowStart0) << row.name;
        EXPECT_EQ(doc.proc()->save.firstRead, 0) << row.name;
        EXPECT_EQ(doc.proc()->save.savedPos, 0) << row.name;
    }
}

// Without a signature the layout index is empty: layout 1 is read from the
// start of the document.
TEST(ReadCycle, NoSignatureReadsLayoutFromDocumentStart) {
    const std::string table = "LYT 001;MR/41;\r\r\x1a";
    Calls found = read_document("\\0B;\r\r\n+++LIFETREE\r" + table, 0);
    Calls missed = read_document("\\0B;\r\r\n++++LIFETREE\r" + table, 0);
    EXPECT_EQ(found.front(), "format 13 0 2880 0");
    EXPECT_EQ(missed.front(), "format 13 1440 2880 1440");
}

struct EndRow {
    const char* name;
    std::string document;
    std::vector<int> stops;
    int32_t result;
    int32_t position; // where the stream stands after the read
};

TEST(ReadCycle, WhereTheStreamStandsWhenAReadEnds) {
    const EndRow rows[] = {
        {"TextEndAfterMarkerBytes", plain_doc("A\n"), {}, 0, 2 + 8},
        {"EndOfInput", eof_doc("AB"), {}, -1, 4},
        {"StopJustAfterLineFeed", plain_doc("A\x14xy\n  B\n"), {1, 2}, 0, 5},
        {"StopAfterParagraphEndBytes", plain_doc("A\x14xy\n  B\n"), {1}, 0, 4},
        {"StopAtLineFeed", plain_doc("\n  B\n"), {1}, 0, 1},
        {"StopAtSwitchLine", plain_doc("..LAYOUT001 rest\nB\n"), {1}, 0, 17},
    };
    for (const EndRow& row : rows) {
        TestDocument doc(row.document);
        doc.recorder().stop_at(row.stops);
        int32_t r = doc.read();
        if (row.stops.size() > 1) r = doc.read();
        EXPECT_EQ(r, row.result) << row.name;
        doc.tell();
        EXPECT_EQ(doc.proc()->save.savedPos, row.position) << row.name;
    }
}

// Every marker, the signature word and the definition tag are found through
// the record's keyword block: a block with other words changes the format.
TEST(ReadCycle, KeywordsComeFromTheRecord) {
    char keywords[80] = {};
    const char* const words[] = {";QQ", "LEAFWORD", "..SWITCH", "..OTHER ", "..END ++", "!!",
                                 "..END "};
    for (int i = 0; i < 7; ++i) std::strcpy(keywords + 10 * i, words[i]);
    const std::string document = "..SWITCH005\nX\n!!PAGE\n..LAYOUT005\n..OTHER 001\nY\n"
                                 "..END +++LEAFWORD\r\nLYT 001;QQ\r\rLYT 005;QQ\\0B;\rTS9;\r\x1a";
    TestDocument doc(document);
    doc.proc()->save.keywords = keywords;
    EXPECT_EQ(doc.read(), 0);
    const Calls layout1 = empty_layout();
    const Calls layout5 = Calls{"format 13 1440 2880 1440", "fontsize 9"} + empty_layout();
    EXPECT_EQ(join(doc.recorder().calls),
              join(first_read_report(layout1) + text("..SWITCH005") + Calls{"break 1 0"} + layout5
                   + text("X ") + text("..PAGE") + Calls{"special 4"} + text(" ..LAYOUT005 ")
                   + text("..OTHER 001") + Calls{"break 1 0"} + layout1 + text("Y ")
                   + Calls{"break 2 0"}));
}

// Reads to the end, stopping at the breaks given; the calls with "read r".
Calls read_with_stops(TestDocument& doc, const std::vector<int>& stops) {
    doc.recorder().stop_at(stops);
    Calls& calls = doc.recorder().calls;
    for (int i = 0; i < 10; ++i) {
        int32_t r = doc.read();
        bool ended = calls.back() == "break 2 0";
        calls.push_back(read_line(r));
        if (r == -1 || ended) break;
    }
    return calls;
}

// Seek results are not looked at: a host Seek that fails is retried by the
// next refill, and the output stays the same whichever seek fails.
TEST(ReadCycle, FailedHostSeekChangesNothing) {
    const std::string document = plain_doc("A\n..PAGE\n\x12" "b\x14xy..HEAD1EC\n  c\n");
    const std::vector<int> stops = {1, 2, 3, 4};
    TestDocument intact(document);
    intact.file().maxRead = 1;
    const Calls expected = read_with_stops(intact, stops);
    const uint64_t seeks = intact.file().seekCalls;
    ASSERT_GE(seeks, 10u);
    for (uint64_t n = 1; n <= seeks; ++n) {
        TestDocument doc(document);
        doc.file().maxRead = 1;
        doc.file().seekFault.at = n;
        EXPECT_EQ(join(read_with_stops(doc, stops)), join(expected)) << "seek " << n << " failed";
    }
}

// A small document read whole: one buffer-full from the host, and every
// look-ahead and seek stays inside it.
TEST(ReadCycle, SmallDocumentTakesOneHostRead) {
    const std::string document = plain_doc("A\n");
    TestDocument doc(document);
    EXPECT_EQ(doc.read(), 0);
    std::vector<std::string> calls;
    for (const HostCall& c : doc.file().calls) calls.push_back(to_string(c));
    EXPECT_EQ(join(calls), join({"GetInfo(24)->0/0", "Tell64(0)->0/0",
                                 "Read(2048)->" + std::to_string(document.size()) + "/0"}));
}

} // namespace kqtest
