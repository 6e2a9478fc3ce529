// Build layout index, layout offset and window switch on small layout tables,
// each run at several buffer sizes and host read sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/tw_proc.h"
#include "decoder/layout_index.h"
#include "test_stream.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Slots = std::map<int, int32_t>; // slot -> offset, the slots that are not 0

// A layout table written entry by entry, remembering where each tag ends.
struct Table {
    // Bytes are only ever appended, so an offset handed out earlier stays right while a test makes
    // the table longer and builds it again.
    std::string bytes;

    // "LYT" + separator + three number bytes + tag, then the definition's two lines.
    int32_t entry(const std::string& number, const std::string& tag = ";MR",
                  const std::string& definition = "\r\r", char separator = ' ') {
        bytes += "LYT";
        bytes += separator;
        bytes += number + tag;
        // Taken before the definition is added, because a slot holds the offset of the
        // definition's first byte. In an empty table "LYT 001;MR" takes 10 bytes, so the result is
        // 10; the two CRs follow and a second entry of the same form gives 22.
        auto after = static_cast<int32_t>(bytes.size());
        bytes += definition;
        return after;
    }
    // Unlike the result of entry(), this is where the next entry's "LYT" will begin, which is what
    // the window starts record.
    int32_t here() const { return static_cast<int32_t>(bytes.size()); }
    Table& raw(const std::string& b) {
        bytes += b;
        return *this;
    }
};

// One way of feeding the same table to the scan. The expected slots must not depend on it.
struct Delivery {
    uint32_t bufSize;
    uint32_t maxRead;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Delivery. Without it a failure would show the parameter as raw bytes.
void PrintTo(const Delivery& d, std::ostream* os) {
    *os << "buffer " << d.bufSize << " read " << d.maxRead;
}

// Each build makes a new stream, but proc lives as long as the test. That lets a build of window 0
// leave the window starts from which a later build of another window sets out.
class LayoutIndex : public ::testing::TestWithParam<Delivery> {
protected:
    LayoutIndex() {
        proc.save.keywords = TwInit;
        // The filler is not 0, so a slot that the build failed to clear would turn up in the map
        // of results; starting from zeros would hide that.
        for (int32_t& slot : proc.save.layoutOffsets) slot = 0x5A5A5A5A; // emptied by the build
    }

    // Returns the filled slots only, so comparing with a Slots literal also proves that every slot
    // not named there is empty. A window other than 0 needs an earlier build of window 0 in the
    // same test, since its start is read from windowStarts.
    Slots build(const Table& table, int window = 0) {
        stream = std::make_unique<TestStream>(table.bytes, GetParam().bufSize, GetParam().maxRead);
        if (window != 0) stream->seek(proc.save.windowStarts[window]);
        tw::build_layout_index(&stream->s, &proc, window);
        // 0 can stand for an empty slot because a definition has its entry's tag in front of it
        // and so cannot start at offset 0.
        Slots slots;
        for (int i = 0; i < tw::kLayoutSlots; ++i)
            if (proc.save.layoutOffsets[i] != 0) slots[i] = proc.save.layoutOffsets[i];
        return slots;
    }

    TwProc proc{};
    // Kept after build() returns, so that a test can check where the scan left the stream.
    std::unique_ptr<TestStream> stream;
};

// Number n belongs in slot n - 1. The leading text is 22 bytes long and must be passed over, so
// the expected offsets are 32, 44 and 56.
TEST_P(LayoutIndex, DefinitionsOneTwoThreeFillTheirSlots) {
    Table t;
    t.raw("text before the table\r");
    int32_t o1 = t.entry("001"), o2 = t.entry("002"), o3 = t.entry("003");
    t.raw("\x1a");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {1, o2}, {2, o3}}));
}

// Leading blanks, a tab or a plus sign are accepted, and a leading zero does not make the number
// octal: "+08" is 8 and goes to slot 7.
TEST_P(LayoutIndex, NumberFieldIsReadLikeStrtol) {
    Table t;
    int32_t o7 = t.entry("  7");
    int32_t o8 = t.entry("+08");
    int32_t o9 = t.entry("\t09");
    int32_t o4 = t.entry("4x1"); // reading stops at the first non-digit
    t.entry("-05");              // negative: no slot
    t.entry("000");              // 0: no slot
    t.entry("abc");              // no digits: 0
    EXPECT_EQ(build(t), (Slots{{3, o4}, {6, o7}, {7, o8}, {8, o9}}));
}

// The copy rule: an entry whose tag is not ";MR" gives its slot the value of slot 0, provided its
// own slot is still empty. Here the number field always takes three bytes, so the M is lost to it
// and the tag no longer matches.
TEST_P(LayoutIndex, ShortNumberTakesPartOfItsTagAndFallsUnderTheCopyRule) {
    Table t;
    int32_t o1 = t.entry("001");
    t.entry("5", ";MR"); // number bytes "5;M", tag "R\r\r"
    EXPECT_EQ(build(t), (Slots{{0, o1}, {4, o1}}));
}

// Slot 0 is still empty when the entry for 5 is met, so there is nothing to copy. The second build
// shows that a proper definition further on still fills the slot.
TEST_P(LayoutIndex, OtherTagBeforeLayoutOneLeavesItsSlotEmpty) {
    Table t;
    t.entry("005", ";XX");
    int32_t o1 = t.entry("001");
    EXPECT_EQ(build(t), (Slots{{0, o1}}));
    int32_t o5 = t.entry("005");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {4, o5}}));
}

// A copied value does not block a later definition: in the second build slot 4 first takes o1 and
// is then overwritten with o5.
TEST_P(LayoutIndex, OtherTagAfterLayoutOneCopiesSlotZero) {
    Table t;
    int32_t o1 = t.entry("001");
    t.entry("005", ";LU");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {4, o1}}));
    int32_t o5 = t.entry("005");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {4, o5}}));
}

TEST_P(LayoutIndex, OtherTagAfterADefinitionKeepsTheDefinition) {
    Table t;
    t.entry("001");
    int32_t o5 = t.entry("005");
    t.entry("005", ";XX");
    // at() throws when the slot is missing, so an emptied slot fails the test too instead of being
    // read as 0.
    EXPECT_EQ(build(t).at(4), o5);
}

TEST_P(LayoutIndex, LaterDefinitionOverwrites) {
    Table t;
    t.entry("007");
    int32_t later = t.entry("007");
    EXPECT_EQ(build(t), (Slots{{6, later}}));
}

// Number 200 is an exception to the rule for ";MR" tags: slot 199 gets o1, which is 10, and not
// the entry's own offset 22.
TEST_P(LayoutIndex, NumberTwoHundredOnlyCopiesSlotZero) {
    Table t;
    int32_t o1 = t.entry("001");
    t.entry("200"); // a definition, but slot 199 takes slot 0's value
    EXPECT_EQ(build(t), (Slots{{0, o1}, {199, o1}}));

    Table first;
    // When the entry for 200 comes before layout 1 it copies an empty slot, and the later filling
    // of slot 0 does not reach back to it.
    first.entry("200"); // slot 0 still empty
    int32_t f1 = first.entry("001");
    EXPECT_EQ(build(first), (Slots{{0, f1}}));
    first.entry("200", ";XX");
    EXPECT_EQ(build(first), (Slots{{0, f1}, {199, f1}}));
}

// Slot 0 moves from 10 to 34 between the two entries for layout 2. Slot 1 must keep 22, as copying
// is for empty slots only.
TEST_P(LayoutIndex, SlotHoldingAnOffsetIgnoresTheCopyRule) {
    Table t;
    t.entry("001");
    int32_t o2 = t.entry("002");
    t.entry("001"); // slot 0 changes later
    t.entry("002", ";XX");
    EXPECT_EQ(build(t).at(1), o2);
}

// The number alone ends the scan, whatever the tag. The tag is still read, so the stream stands
// right behind it.
TEST_P(LayoutIndex, NumbersAbove996EndTheScan) {
    for (const char* end : {"997", "998", "999"}) {
        SCOPED_TRACE(end);
        Table t;
        int32_t o1 = t.entry("001");
        int32_t afterEnd = t.entry(end, ";XX");
        t.entry("002");
        EXPECT_EQ(build(t), (Slots{{0, o1}}));
        EXPECT_EQ(stream->position(), afterEnd); // left where the scan ended
    }
    Table t;
    int32_t o1 = t.entry("001");
    // 996 is the highest number that lets the scan go on; it has no slot in window 0, and the
    // entry after it is still found.
    t.entry("996");
    int32_t o2 = t.entry("002");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {1, o2}}));
}

// A byte that fails the test for the next letter is used up and not tried again as the start of an
// entry. With a single L in front, the L of "LYT" is spent that way and the rest, "YT 001", is
// passed over.
TEST_P(LayoutIndex, AnLBeforeTheEntryHidesIt) {
    Table t;
    t.raw("L");
    t.entry("001");
    int32_t o2 = t.entry("002");
    EXPECT_EQ(build(t), (Slots{{1, o2}}));

    Table three;
    three.raw("LL"); // the second L fails the test for Y; the third begins the entry
    int32_t o1 = three.entry("001");
    EXPECT_EQ(build(three), (Slots{{0, o1}}));
}

// In the middle of an entry 0x1A is an ordinary byte: it fails the test for Y or T, serves as the
// separator, or ends the digits. Only the last mark, where an L might stand, ends the scan, so
// layout 5 is not found.
TEST_P(LayoutIndex, EndOfFileMarkEndsTheScanOnlyWhereAnEntryMayBegin) {
    Table t;
    t.raw("L\x1a");
    int32_t o1 = t.entry("001");
    t.raw("LY\x1a");
    int32_t o2 = t.entry("002");
    int32_t o3 = t.entry("003", ";MR", "\r\r", '\x1a'); // as the separator
    // The literal is split because "\x1a4" would be read as one longer hexadecimal escape.
    t.entry("0\x1a" "4");                               // inside the number: reads as 0
    int32_t end = t.here();
    t.raw("\x1a");
    int32_t o5 = t.entry("005");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {1, o2}, {2, o3}}));
    // The mark itself has been read, hence one past its offset.
    EXPECT_EQ(stream->position(), end + 1);
    (void)o5;
}

TEST_P(LayoutIndex, TagIsComparedAsAString) {
    Table t;
    int32_t o1 = t.entry("001");
    // The explicit length 3 keeps the NUL in the string; built from the bare literal, the tag
    // would be two bytes long and the entry one byte short.
    t.entry("002", std::string(";M\0", 3)); // the NUL ends the tag early
    t.entry("003", ";mr");
    EXPECT_EQ(build(t), (Slots{{0, o1}, {1, o1}, {2, o1}}));
}

// The cut tag becomes ";M" and 0xFF, which is not ";MR", so layout 3 falls under the copy rule. In
// the second table the number field is "00" and 0xFF, which reads as 0 and has no slot.
TEST_P(LayoutIndex, EndOfInputInsideAnEntryStandsAsByteFF) {
    Table t;
    int32_t o1 = t.entry("001");
    t.raw("LYT 003;M"); // the tag's last byte is the end of input
    EXPECT_EQ(build(t), (Slots{{0, o1}, {2, o1}}));

    Table number;
    number.raw("LYT 00");
    EXPECT_EQ(build(number), Slots{});
    EXPECT_EQ(stream->read(), -1);
}

// Unchecked, 0 would become index -1 and 201 index 200, just beyond slot 199, the last one a
// number maps to.
TEST_P(LayoutIndex, NumbersWithoutASlotAreNotWritten) {
    Table t;
    t.entry("000");
    t.entry("-01");
    t.entry("250");
    t.entry("201");
    EXPECT_EQ(build(t), Slots{});
}

// A window start is the offset of the first entry with a number of that window, whatever its tag:
// 12 for 250 and 48 for 820 here. Later entries such as 210 and 399 do not move it. Windows 2 and
// 3 have no entry before the mark, so they get the offset at which the scan ended, 72.
TEST_P(LayoutIndex, WindowZeroScanRecordsWhereTheOtherWindowsBegin) {
    Table t;
    t.entry("001");
    int32_t first250 = t.here();
    t.entry("250", ";XX");
    t.entry("210");
    t.entry("002");
    int32_t first820 = t.here();
    t.entry("820");
    t.entry("399");
    int32_t end = t.here();
    t.raw("\x1a");
    t.entry("450"); // behind the end-of-file mark
    // Set beforehand to show that the scan leaves the start of window 0 alone.
    proc.save.windowStarts[0] = 77;
    build(t);
    EXPECT_THAT(proc.save.windowStarts, ElementsAre(77, first250, end, end, first820));
}

// Window 1 puts number n in slot n - 200, and here 200 is a plain definition that keeps its own
// offset. Entries of other windows are passed over, the later 210 wins, and 998 ends this scan as
// well, so 220 is missing.
TEST_P(LayoutIndex, WindowScanRecordsOnlyItsOwnDefinitions) {
    Table t;
    t.entry("001");
    t.entry("250", ";XX"); // another tag: no copy rule beyond window 0
    int32_t o201 = t.entry("201");
    t.entry("450");
    t.entry("005");
    t.entry("399", ";LU");
    int32_t o399 = t.entry("399");
    int32_t o200 = t.entry("200");
    int32_t o210 = t.entry("210");
    int32_t later210 = t.entry("210");
    t.entry("998");
    t.entry("220");
    // Needed first: it records the start of window 1, from which the next build sets out.
    build(t);
    EXPECT_EQ(build(t, 1), (Slots{{0, o200}, {1, o201}, {10, later210}, {199, o399}}));
    (void)o210;
}

// 997 ends the scan before it could take slot 197, so 996 in slot 196 is the last layout that
// window 4 can load.
TEST_P(LayoutIndex, WindowFourStopsBefore997) {
    Table t;
    int32_t o800 = t.entry("800");
    int32_t o996 = t.entry("996");
    t.entry("997");
    t.entry("801");
    build(t);
    EXPECT_EQ(build(t, 4), (Slots{{0, o800}, {196, o996}}));
}

// With a buffer of 16 and entries of 12 bytes, the second entry covers offsets 12 to 23, so
// entries run across buffer ends; the small read sizes split them further. The large buffer is
// there for contrast.
INSTANTIATE_TEST_SUITE_P(Deliveries, LayoutIndex,
                         ::testing::Values(Delivery{16, 1}, Delivery{16, 3}, Delivery{16, 7},
                                           Delivery{16, 0}, Delivery{4096, 0}),
                         [](const auto& p) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique: "buffer16read1".
                             return "buffer" + std::to_string(p.param.bufSize) + "read"
                                  + std::to_string(p.param.maxRead);
                         });

// Layout offset: window 0 maps n to slot n-1, window k >= 1 maps n to n-200k;
// numbers without a slot give 0.
struct OffsetCase {
    // The first layout number of the window held, a multiple of 200, or 0 for window 0.
    int16_t windowBase;
    int16_t n;
    int slot; // -1: none
};

TEST(LayoutOffset, MapsNumbersOntoTheSlotsOfTheWindowHeld) {
    TwProc proc{};
    // Each slot holds a value that tells which slot it is: 250 with base 200 must give 1050, from
    // slot 50.
    for (int i = 0; i < tw::kLayoutSlots; ++i) proc.save.layoutOffsets[i] = 1000 + i;
    proc.save.windowStarts[0] = 9999; // next to the slots: never taken for one
    // The rows lie on both sides of each window's limits. -32768 is the lowest int16_t, and n - 1
    // for it no longer fits 16 bits. 999 still maps to slot 199, although the scan never fills
    // that one.
    const OffsetCase cases[] = {
        {0, 1, 0},      {0, 199, 198},  {0, 200, 199},  {0, 0, -1},     {0, -1, -1},
        {0, 201, -1},   {0, 1000, -1},  {0, -32768, -1}, {200, 200, 0}, {200, 399, 199},
        {200, 250, 50}, {200, 199, -1}, {200, 400, -1}, {200, 1, -1},   {800, 999, 199},
        {800, 1000, -1}, {800, 32767, -1}, {600, 600, 0}, {400, 599, 199}};
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE("windowBase " + std::to_string(c.windowBase) + " n " + std::to_string(c.n));
        proc.save.windowBase = c.windowBase;
        EXPECT_EQ(tw::layout_offset(&proc, c.n), c.slot < 0 ? 0 : 1000 + c.slot);
    }
}

// Window switch: no reload inside the window held or for 1000 and above;
// otherwise seek to the window's start, build, set the base.
class WindowSwitch : public ::testing::Test {
protected:
    WindowSwitch() : t(table(), 4) { // small: a window start is never still buffered
        proc.save.keywords = TwInit;
        // The build does not set the start of window 0, so it is given by hand; the same build
        // then records start1 for window 1.
        proc.save.windowStarts[0] = start0;
        t.seek(start0);
        tw::build_layout_index(&t.s, &proc, 0);
        // Takes away the calls made while setting up, so that the tests see only those of
        // window_switch.
        t.calls();
    }

    // Runs while t is being constructed and notes the offsets on the way: start0 is 5, o1 is 15,
    // start1 is 17 and o250 is 27. The leading text keeps start0 away from 0, so a seek to it
    // cannot be mistaken for a plain rewind.
    std::string table() {
        Table tb;
        tb.raw("body\r");
        start0 = tb.here();
        o1 = tb.entry("001");
        start1 = tb.here();
        o250 = tb.entry("250");
        tb.raw("\x1a");
        return tb.bytes;
    }

    // These must be declared before t. Members are initialised in the order of declaration, so
    // with t first, their initialisers would put back to 0 what table() had just stored.
    int32_t start0 = 0, start1 = 0, o1 = 0, o250 = 0;
    TwProc proc{};
    TestStream t;
};

// 0 counts as inside window 0 although it has no slot.
TEST_F(WindowSwitch, InsideTheWindowHeldDoesNothing) {
    for (int16_t n : {int16_t{0}, int16_t{1}, int16_t{150}, int16_t{199}}) {
        EXPECT_FALSE(tw::window_switch(&t.s, &proc, n));
        EXPECT_THAT(t.calls(), IsEmpty());
        EXPECT_EQ(proc.save.windowBase, 0);
        EXPECT_EQ(proc.save.layoutOffsets[0], o1);
    }
}

TEST_F(WindowSwitch, ThousandAndAboveDoesNothing) {
    for (int16_t n : {int16_t{1000}, int16_t{1200}, int16_t{32767}}) {
        EXPECT_FALSE(tw::window_switch(&t.s, &proc, n));
        EXPECT_THAT(t.calls(), IsEmpty());
        EXPECT_EQ(proc.save.windowBase, 0);
    }
}

// A negative number leads to a reload of window 0 even though that window is held already. Slot 0
// is emptied first, so finding o1 there again proves that the build ran.
TEST_F(WindowSwitch, NegativeNumberRebuildsWindowZero) {
    proc.save.layoutOffsets[0] = 0;
    EXPECT_TRUE(tw::window_switch(&t.s, &proc, -5));
    std::vector<std::string> calls = t.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Seek(" + std::to_string(start0) + ")");
    EXPECT_EQ(proc.save.windowBase, 0);
    EXPECT_EQ(proc.save.layoutOffsets[0], o1);
}

TEST_F(WindowSwitch, LoadsWindowOneAndBack) {
    EXPECT_TRUE(tw::window_switch(&t.s, &proc, 250));
    std::vector<std::string> calls = t.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "Seek(" + std::to_string(start1) + ")");
    EXPECT_EQ(proc.save.windowBase, 200);
    EXPECT_EQ(tw::layout_offset(&proc, 250), o250);
    // Only one window is held at a time: layout 1 cannot be looked up until window 0 has been
    // loaded again.
    EXPECT_EQ(tw::layout_offset(&proc, 1), 0);

    EXPECT_FALSE(tw::window_switch(&t.s, &proc, 399)); // window 1 is held
    EXPECT_TRUE(tw::window_switch(&t.s, &proc, 1));
    EXPECT_EQ(proc.save.windowBase, 0);
    EXPECT_EQ(tw::layout_offset(&proc, 1), o1);
}

// Window 3 has no entry, so its recorded start is the end-of-file mark; the scan ends there at
// once, with the slots already cleared.
TEST_F(WindowSwitch, WindowWithoutEntriesIsEmpty) {
    EXPECT_TRUE(tw::window_switch(&t.s, &proc, 700));
    EXPECT_EQ(proc.save.windowBase, 600);
    for (int16_t n = 600; n <= 799; ++n) ASSERT_EQ(tw::layout_offset(&proc, n), 0) << n;
}

} // namespace
} // namespace kqtest
