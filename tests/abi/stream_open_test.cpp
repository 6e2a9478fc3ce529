// VwStreamOpen: the StreamInfo it fills (and the bytes it leaves), the values
// at open in the record, and what the first read shows of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/tw_proc.h"
#include "doc_builder.h"
#include "memory_service.h"
#include "record_view.h"
#include "test_document.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;

TEST(StreamOpen, FillsIdFlagsAndNameAndNothingElse) {
    const TwModule& m = TwModule::get();
    TwProc* proc = m.allocProc();
    std::array<uint8_t, 80> info;
    info.fill(0xCC);
    EXPECT_EQ(m.streamOpen(nullptr, nullptr, nullptr, reinterpret_cast<StreamInfo*>(info.data()), proc), 0);
    std::array<uint8_t, 80> expected;
    expected.fill(0xCC);
    const uint8_t head[8] = {120, 0, 0, 0, 0x00, 0x01, 0x01, 0x00};
    std::memcpy(expected.data(), head, sizeof head);
    std::memcpy(expected.data() + 24, "TotalWord", 10); // with its NUL
    EXPECT_EQ(info, expected);
    m.freeProc(proc);
}

// The field layout of TwSave is the module's own: this test reads it through
// the module's header while calling the module as a host does.
TEST(StreamOpen, SetsTheValuesAtOpen) {
    const TwModule& m = TwModule::get();
    TwProc* proc = m.allocProc();
    size_t size = memory_service().lastAllocSize;
    std::memset(&proc->save, 0xA5, sizeof proc->save); // whatever a previous reading left
    m.setUser(marker_routine(1), marker_routine(2), proc);
    Bytes before = snapshot(proc, size);
    StreamInfo info{};
    m.streamOpen(nullptr, nullptr, nullptr, &info, proc);

    const TwSave& v = proc->save;
    EXPECT_EQ(v.savedPos, 0);
    EXPECT_THAT((std::array<uint8_t, 6>{v.attr2On, v.attr12On, v.attr4On, v.attr11On, v.attr10On, v.attr8On}),
                ElementsAre(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(v.layoutNo, 1);
    EXPECT_EQ(v.leftIndent, 0);
    EXPECT_EQ(v.rightEdge, 9360);
    EXPECT_EQ(v.justifyOn, 0);
    EXPECT_EQ(v.alignment, 1);
    EXPECT_EQ(v.fontSize, 0);
    EXPECT_EQ(v.lineHeight, 240u);
    EXPECT_EQ(v.spacing, 120u);
    EXPECT_EQ(v.firstRead, 1);
    EXPECT_EQ(v.keywords, m.twInit);
    EXPECT_EQ(v.windowBase, 0);
    for (int i = 0; i < kTabEntries; ++i) EXPECT_EQ(v.tabs[i], i == 60 || i == 61 ? 0 : -1) << i;

    // The layout index, the reserved bytes and everything after TwSave stay.
    Bytes after = snapshot(proc, size);
    auto same = [&](size_t from, size_t n) {
        return std::memcmp(before.data() + from, after.data() + from, n) == 0;
    };
    EXPECT_TRUE(same(offsetof(TwSave, layoutOffsets), sizeof v.layoutOffsets));
    EXPECT_TRUE(same(offsetof(TwSave, windowStarts), sizeof v.windowStarts));
    EXPECT_TRUE(same(offsetof(TwSave, reserved), sizeof v.reserved));
    EXPECT_TRUE(same(1096, size - 1096));
    m.freeProc(proc);
}

TEST(StreamOpen, FirstReadShowsTheValuesAtOpen) {
    // Layout 1 is empty: the read reports only what open set.
    TestDocument empty(tw_document("", {{1, "", ""}}));
    EXPECT_EQ(empty.read(), 0);
    EXPECT_THAT(empty.recorder().calls,
                ElementsAre("format 21 0 0 0", "format 23 0 0 0", "format 12 1 0 0", "fontsize 0",
                            "format 12 1 0 0", "spacing 3 240 0 0", "break 2 0"));
    // A left margin alone shows the right edge of open (9360: right indent 2880).
    TestDocument left(tw_document("", {{1, "\\0B;", ""}}));
    left.read();
    EXPECT_EQ(left.recorder().calls.front(), "format 13 1440 2880 1440");
    // A right edge alone shows the left indent of open (0).
    TestDocument right(tw_document("", {{1, "/46;", ""}}));
    right.read();
    EXPECT_EQ(right.recorder().calls.front(), "format 13 0 2160 0");
}

TEST(StreamOpen, AgainOnAReadRecordStartsWithTheFirstReadSteps) {
    TestDocument d(tw_document("ab\n", {{1, "", "TS9;"}}));
    d.read_to_end();
    EXPECT_EQ(d.proc()->save.firstRead, 0);
    StreamInfo info{};
    TwModule::get().streamOpen(nullptr, nullptr, nullptr, &info, d.proc());
    EXPECT_EQ(d.proc()->save.firstRead, 1);
    EXPECT_EQ(d.proc()->save.fontSize, 0);
    EXPECT_EQ(d.proc()->save.layoutNo, 1);
}

TEST(StreamSection, CallsSoPutSectionAndReturnsZero) {
    TestDocument d("");
    EXPECT_EQ(TwModule::get().streamSection(nullptr, d.proc()), 0); // the routine answers 7
    EXPECT_THAT(d.recorder().calls, ElementsAre("section 0 0 0"));
    EXPECT_EQ(d.recorder().userMismatches, 0);
}

} // namespace
} // namespace kqtest
