// Layout windows through the module's C ABI: documents with layouts numbered
// up to 996, "..LAYOUT" lines that switch between windows, and recorded
// positions resumed across windows. Layout n has the code line "TSn;", so the
// "fontsize" call right after a layout switch's break names the definition
// that was applied; a layout without a definition is read from offset 0,
// where each document here begins with "x\rTS77;\r": it shows as 77.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/tw_proc.h"
#include "doc_builder.h"
#include "host_calls.h"
#include "option_service.h"
#include "test_document.h"

namespace kqtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

constexpr int kNoDefinition = 77;

std::vector<LayoutDef> layouts(int from, int to, const std::set<int>& missing = {}) {
    std::vector<LayoutDef> out;
    for (int n = from; n <= to; ++n)
        if (!missing.count(n)) out.push_back({n, "", "TS" + std::to_string(n) + ";"});
    return out;
}

std::string switch_line(const std::string& field) { return "..LAYOUT" + field + "\n"; }

std::string number_field(int n) {
    char f[8];
    std::snprintf(f, sizeof f, "%03d", n);
    return f;
}

// A body that switches to each number in turn, a text line after each.
std::string body_switching(const std::vector<int>& numbers, const std::string& filler = "") {
    std::string body = "x\rTS77;\r\n" + filler;
    for (int n : numbers) body += switch_line(number_field(n)) + "t\n";
    return body;
}

// The layouts applied after layout switch lines, in order.
std::vector<int> applied(const std::vector<std::string>& calls) {
    std::vector<int> out;
    for (size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i] == "break 1 0" && calls[i + 1].rfind("fontsize ", 0) == 0)
            out.push_back(std::stoi(calls[i + 1].substr(9)));
    return out;
}

int32_t offset_of(const std::string& doc, const std::string& what) {
    size_t at = doc.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return static_cast<int32_t>(at);
}

class LayoutWindows : public ::testing::Test {
protected:
    OptionServiceGuard guard; // 2048-byte buffers unless a test asks for others
};

TEST_F(LayoutWindows, EverySwitchAppliesTheDefinitionOfItsNumber) {
    const std::vector<int> numbers = {5,   250, 420, 650, 880, 996, 199, 200, 399, 400,
                                      599, 600, 799, 800, 1,   250, 250, 996, 800};
    std::string doc = tw_document(body_switching(numbers), layouts(1, 996));
    TestDocument d(doc);
    d.read_to_end();
    EXPECT_EQ(d.recorder().calls.front(), "fontsize 1"); // layout 1 at the first read
    EXPECT_THAT(applied(d.recorder().calls), ElementsAreArray(numbers));
}

TEST_F(LayoutWindows, ResultsDoNotDependOnHowTheHostDeliversBytes) {
    std::string doc = tw_document(body_switching({250, 3, 640, 999, 210, 7}), layouts(1, 700, {3}));
    std::vector<std::string> whole = decode_calls(doc, 0);
    // 3 has no entry; window 4 has none either, so 999 reads from offset 0 too.
    EXPECT_THAT(applied(whole), ElementsAreArray({250, kNoDefinition, 640, kNoDefinition, 210, 7}));
    for (uint32_t maxRead : {1u, 3u, 7u}) EXPECT_EQ(decode_calls(doc, maxRead), whole) << maxRead;
}

TEST_F(LayoutWindows, WindowZeroScanRecordsWhereEachWindowBegins) {
    std::string doc = tw_document("x\n", layouts(1, 450));
    TestDocument d(doc);
    d.read();
    const TwSave& v = d.proc()->save;
    int32_t scanEnd = static_cast<int32_t>(doc.size()) - 1; // the end-of-file mark
    EXPECT_EQ(v.windowStarts[0], offset_of(doc, "LIFETREE") + 8);
    EXPECT_EQ(v.windowStarts[1], offset_of(doc, "LYT 200;MR"));
    EXPECT_EQ(v.windowStarts[2], offset_of(doc, "LYT 400;MR"));
    EXPECT_EQ(v.windowStarts[3], scanEnd);
    EXPECT_EQ(v.windowStarts[4], scanEnd);
}

TEST_F(LayoutWindows, SwitchSeeksToTheWindowStartAndStoresTheNumberItself) {
    option_service().answer_kib(1); // window starts lie outside the buffer
    std::string filler(3000, 'f');
    std::string doc = tw_document(body_switching({250, 420}, filler + "\n"), layouts(1, 450));
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read(); // the layout switch to 250 stops at its break
    EXPECT_EQ(d.proc()->save.layoutNo, 250);
    EXPECT_EQ(d.proc()->save.windowBase, 200);
    EXPECT_THAT(brief_calls(d.file()), Contains("Seek(" + std::to_string(offset_of(doc, "LYT 200;MR")) + ")"));
    d.file().clear_calls();
    d.read(); // applies 250, decodes "t", stops at the switch to 420
    EXPECT_EQ(d.proc()->save.layoutNo, 420);
    EXPECT_EQ(d.proc()->save.windowBase, 400);
    EXPECT_THAT(brief_calls(d.file()), Contains("Seek(" + std::to_string(offset_of(doc, "LYT 400;MR")) + ")"));
}

TEST_F(LayoutWindows, StopAtASwitchThatReloadedResumesAtTheNextLine) {
    std::string doc = tw_document(body_switching({250}) + "next\n", layouts(1, 300));
    TestDocument d(doc);
    d.recorder().stop_at({1});
    EXPECT_EQ(d.read(), 0);
    d.recorder().calls.clear();
    d.read();
    const std::vector<std::string>& calls = d.recorder().calls;
    ASSERT_GE(calls.size(), 7u);
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 7),
                ElementsAreArray({"fontsize 1", "fontsize 250", "format 21 0 0 0", "format 23 0 0 0",
                                  "format 12 1 0 0", "spacing 3 240 0 0", "char 116"}));
}

TEST_F(LayoutWindows, NumbersWithoutADefinitionReadFromOffsetZero) {
    // 250 is missing in window 1; window 3 has no entries at all.
    std::string doc = tw_document(body_switching({250, 260, 650, 5}), layouts(1, 300, {250}));
    EXPECT_THAT(applied(decode_calls(doc)),
                ElementsAreArray({kNoDefinition, 260, kNoDefinition, 5}));
}

// The switch stops at its break; the first read builds its index from where
// the signature scan ended, so a seek to windowStarts[0] is the rebuild's.
struct RebuildCase {
    const char* field;
    int16_t layoutNo;
    long seeksToWindowStart;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.field; }

class WindowZeroRebuild : public LayoutWindows, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(WindowZeroRebuild, OnlyNumbersOutsideTheWindowHeldRebuild) {
    option_service().answer_kib(1); // windowStarts[0] lies outside the buffer
    std::string filler(3000, 'f');
    std::string doc = tw_document("x\rTS77;\r\n" + switch_line(GetParam().field) + "t\n" + filler + "\n",
                                  layouts(1, 20));
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read();
    EXPECT_EQ(d.proc()->save.layoutNo, GetParam().layoutNo);
    EXPECT_EQ(d.proc()->save.windowBase, 0);
    std::string start0 = "Seek(" + std::to_string(offset_of(doc, "LIFETREE") + 8) + ")";
    std::vector<std::string> calls = brief_calls(d.file());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), start0), GetParam().seeksToWindowStart);
    d.recorder().calls.clear();
    d.read();
    EXPECT_EQ(d.recorder().calls[1], "fontsize 77"); // no slot: offset 0
}

INSTANTIATE_TEST_SUITE_P(Numbers, WindowZeroRebuild,
                         ::testing::Values(RebuildCase{"-05", -5, 1}, RebuildCase{"-99", -99, 1},
                                           RebuildCase{"000", 0, 0}),
                         [](const auto& p) { return "layout" + std::to_string(p.index); });

// A recorded position inside window 1, put back after the reading moved to
// window 0: the copy brings its window along, so the seek is all it takes.
TEST_F(LayoutWindows, ResumeInAnotherWindowNeedsOnlyTheSeek) {
    std::string doc =
        tw_document("x\n" + switch_line("250") + "one\x14\r\n" + switch_line("007") + "two\x14\r\n",
                    layouts(1, 300));
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read(); // at the switch to 250
    d.read(); // "one", up to its paragraph end
    d.tell();
    SavedState inWindow1 = d.save();
    d.recorder().calls.clear();
    d.read(); // the switch to 7
    d.read(); // "two"
    std::vector<std::string> afterOne = d.recorder().calls;
    ASSERT_EQ(d.proc()->save.windowBase, 0);

    d.restore(inWindow1);
    std::string seekBack = "Seek(" + std::to_string(d.proc()->save.savedPos) + ")";
    d.file().clear_calls();
    d.seek();
    std::vector<std::string> calls = brief_calls(d.file());
    // One seek, to the resume offset, or none while that offset is buffered.
    EXPECT_TRUE(calls.empty() || calls == std::vector<std::string>{seekBack}) << join(calls);
    d.recorder().calls.clear();
    d.read();
    d.read();
    EXPECT_EQ(d.recorder().calls, afterOne);
}

// A record whose layout number lies outside the window it holds (built by
// the host): VwStreamSeek loads the number's window first, then seeks.
TEST_F(LayoutWindows, SeekLoadsTheWindowOfTheLayoutNumber) {
    option_service().answer_kib(1);
    std::string filler(3000, 'f');
    std::string doc = tw_document("x\n" + filler + "\x14\r\nafter\n", layouts(1, 300));
    TestDocument d(doc);
    d.recorder().stop_at_every_break();
    d.read();
    d.tell();
    int32_t resume = d.proc()->save.savedPos;
    d.proc()->save.layoutNo = 250;
    d.file().clear_calls();
    d.seek();
    std::vector<std::string> calls = brief_calls(d.file());
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "Seek(" + std::to_string(offset_of(doc, "LYT 200;MR")) + ")");
    EXPECT_EQ(calls.back(), "Seek(" + std::to_string(resume) + ")");
    EXPECT_EQ(d.proc()->save.windowBase, 200);
    d.recorder().calls.clear();
    d.read();
    EXPECT_EQ(d.recorder().calls[1], "fontsize 250");
}

} // namespace
} // namespace kqtest
