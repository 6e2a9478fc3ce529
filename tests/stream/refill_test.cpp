// Read byte and refill against a recording host file: which host calls each
// refill makes, in which order, and what the stream holds afterwards.
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_stream.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A read from an empty file still goes through one full refill: choose the positioning pair, ask
// where the host file stands, then ask for a whole buffer. The zero count is what ends the input.
// Position is bufPos + filled - count, here 0 + 0 - 0.
TEST(Refill, EmptyFileEndsAtOnceAndPositionStaysZero) {
    TestStream t("", 4);
    EXPECT_EQ(t.read(), -1);
    // The log shows Read as (bytes asked)=bytes delivered; a trailing "!" marks a call that
    // failed.
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Read(4)=0"));
    EXPECT_EQ(t.position(), 0);
    EXPECT_EQ(t.s.count, 0);
    EXPECT_EQ(t.s.filled, 0u);
    EXPECT_EQ(t.cur_index(), 1);
}

TEST(Refill, CrossesTheBufferBoundaryByExactlyOneByte) {
    TestStream t("ABCDEFGHIJ", 4);
    EXPECT_EQ(t.read(4), bytes_of("ABCD"));
    // calls() hands over the log and empties it, so each later expectation lists only what
    // happened since the previous one.
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Read(4)=4"));
    EXPECT_EQ(t.s.count, 0); // the last byte of a full buffer leaves nothing unread
    EXPECT_EQ(t.position(), 4);

    // This read refills: bufPos moves on by the 4 bytes of the old buffer, and the byte returned
    // is already taken from the new count. The position is therefore 4 + 4 - 3 = 5. The tell
    // already agrees with bufPos, so no seek is made.
    EXPECT_EQ(t.read(), 'E');
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=4", "Read(4)=4"));
    EXPECT_EQ(t.position(), 5);
    EXPECT_EQ(t.s.bufPos, 4);
    EXPECT_EQ(t.s.filled, 4u);
    EXPECT_EQ(t.s.count, 3);
    EXPECT_EQ(t.cur_index(), 1);
}

TEST(Refill, BytesInTheBufferNeedNoHostCall) {
    TestStream t("ABCDEF", 8);
    EXPECT_EQ(t.read(), 'A');
    // Drops the calls of the first refill, so that the log checked below covers the in-buffer
    // reads alone.
    t.calls();
    EXPECT_EQ(t.read(5), bytes_of("BCDEF"));
    EXPECT_THAT(t.calls(), IsEmpty());
}

// The host delivers at most 3 bytes per Read. Each refill must advance bufPos by what was
// delivered (3, 6, 9, 10), not by the buffer size of 8; otherwise the tell would disagree and a
// seek would skip bytes. Only a Read that delivers 0 ends the input.
TEST(Refill, ShortReadsAreNotTheEnd) {
    TestStream t("ABCDEFGHIJ", 8, 3);
    std::vector<int32_t> positions;
    std::vector<int> got;
    for (int i = 0; i < 10; ++i) {
        got.push_back(t.read());
        positions.push_back(t.position());
    }
    EXPECT_EQ(got, bytes_of("ABCDEFGHIJ"));
    EXPECT_THAT(positions, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(),
                ElementsAre("GetInfo", "Tell64=0", "Read(8)=3", "GetInfo", "Tell64=3", "Read(8)=3",
                            "GetInfo", "Tell64=6", "Read(8)=3", "GetInfo", "Tell64=9", "Read(8)=1",
                            "GetInfo", "Tell64=10", "Read(8)=0"));
    EXPECT_EQ(t.position(), 10);
}

// The end is not remembered. After an empty refill filled is 0, so the next one adds nothing to
// bufPos, which stays at 2 however often the read is repeated.
TEST(Refill, EveryReadAtTheEndAsksTheHostAgain) {
    TestStream t("AB", 4);
    t.read(2);
    t.calls();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(t.read(), -1);
        EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=2", "Read(4)=0"));
        EXPECT_EQ(t.position(), 2);
    }
    // A host file that moved meanwhile is put back first.
    t.file.pos = 0;
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Seek64(2)", "Read(4)=0"));
    EXPECT_EQ(t.position(), 2);
}

TEST(Refill, EndOfInputWithA32BitHost) {
    TestStream t("AB", 4);
    t.file.set_has64(false);
    t.read(2);
    t.calls();
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell=2", "Read(4)=0", "GetInfo", "Tell=2",
                                       "Read(4)=0"));
}

// A byte 0xFF taken as a signed char would be -1 and look like the end. With a buffer of 2,
// offsets 0 and 2 come from refills and offsets 1 and 3 from the buffer. The explicit length keeps
// the zero byte in the string.
TEST(Refill, ByteFFIsReturnedAs255Everywhere) {
    TestStream t(std::string("\xFF\xFF\x00\xFF", 4), 2);
    // 255 from refill (first byte of a buffer) and from the in-buffer path.
    EXPECT_THAT(t.read(5), ElementsAre(255, 255, 0, 255, -1));
}

// Which pair of positioning entries a refill uses.
struct PositioningCase {
    const char* name;
    // Zero lets the 64-bit pair be used; other values, negative ones included, refuse it.
    int32_t getInfoAnswer;
    bool hasSeek64;
    bool hasTell64;
    // Expected outcome: true only when GetInfo answers 0 and both 64-bit entries are present.
    bool uses64;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const PositioningCase& c, std::ostream* os) { *os << c.name; }

class RefillPositioning : public ::testing::TestWithParam<PositioningCase> {};

// A tell and a seek from different pairs must not be mixed: one missing 64-bit entry sends both
// calls to the 32-bit pair. The second refill is forced to seek, since the host stands at 0 while
// bufPos is 4, so that both entries show in the log.
TEST_P(RefillPositioning, TellAndSeekComeFromOnePair) {
    const PositioningCase& c = GetParam();
    TestStream t("ABCDEFGH", 4);
    t.file.getInfoAnswer = c.getInfoAnswer;
    if (!c.hasSeek64) t.file.base.seek64 = nullptr;
    if (!c.hasTell64) t.file.base.tell64 = nullptr;
    std::string tell = c.uses64 ? "Tell64" : "Tell";
    std::string seek = c.uses64 ? "Seek64" : "Seek";

    EXPECT_EQ(t.read(4), bytes_of("ABCD"));
    t.file.pos = 0; // the host moved its file meanwhile
    EXPECT_EQ(t.read(), 'E');
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", tell + "=0", "Read(4)=4", "GetInfo", tell + "=0",
                                       seek + "(4)", "Read(4)=4"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefillPositioning,
    ::testing::Values(PositioningCase{"both64", 0, true, true, true},
                      PositioningCase{"refused", 1, true, true, false},
                      PositioningCase{"refusedNegative", -1, true, true, false},
                      PositioningCase{"noSeek64", 0, false, true, false},
                      PositioningCase{"noTell64", 0, true, false, false},
                      PositioningCase{"none64", 0, false, false, false},
                      PositioningCase{"none64Refused", 7, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Setting the host back to 0 before the second and third refills forces a seek in each, which
// shows the pair in use. The answer changes from 0 to 1 and back, and the choice follows it every
// time.
TEST(Refill, ChoosesThePositioningPairAfreshEachTime) {
    TestStream t("ABCDEFGH", 2);
    t.read(2);
    t.file.getInfoAnswer = 1;
    t.file.pos = 0;
    t.read(2);
    t.file.getInfoAnswer = 0;
    t.file.pos = 0;
    t.read(2);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Read(2)=2",        //
                                       "GetInfo", "Tell=0", "Seek(2)", "Read(2)=2", //
                                       "GetInfo", "Tell64=0", "Seek64(4)", "Read(2)=2"));
}

// An unanswered tell must count as 0, not as a leftover value. In the second refill 0 differs from
// bufPos 4, so a seek is made although the host already stands there; it costs a call but loses no
// bytes.
TEST(Refill, TellThatStoresNothingReadsAsOffsetZero) {
    for (bool has64 : {true, false}) {
        SCOPED_TRACE(has64 ? "64-bit host" : "32-bit host");
        TestStream t("ABCDEF", 4);
        t.file.set_has64(has64);
        t.file.tellStoresNothing = true;
        std::string tell = has64 ? "Tell64=?" : "Tell=?";
        std::string seek = has64 ? "Seek64(4)" : "Seek(4)";
        EXPECT_EQ(t.read(5), bytes_of("ABCDE"));
        // At bufPos 0 the unanswered tell agrees; further on it makes a seek.
        EXPECT_THAT(t.calls(), ElementsAre("GetInfo", tell, "Read(4)=4", "GetInfo", tell, seek,
                                           "Read(4)=2"));
    }
}

// Read as signed, 0xFFFFFFF0 would be -16, would differ from the wide bufPos and would cause a
// seek. The log without a seek proves the unsigned reading.
TEST(Refill, The32BitTellIsTakenAsUnsigned) {
    TestStream t("", 4);
    t.file.set_has64(false);
    t.s.bufPos = 0xFFFFFFF0;
    t.file.pos = 0xFFFFFFF0;
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell=4294967280", "Read(4)=0"));
}

// A 32-bit tell keeps only the low half of 0x100000010, which is 16, so it cannot match bufPos and
// a seek to the full offset follows. The 64-bit tell matches and needs none.
TEST(Refill, BeyondFourGibOnlyTheWideTellAgrees) {
    const int64_t far = 0x100000010;
    TestStream narrow("", 4);
    narrow.file.set_has64(false);
    narrow.s.bufPos = far;
    narrow.file.pos = far;
    narrow.read();
    EXPECT_THAT(narrow.calls(), ElementsAre("GetInfo", "Tell=16", "Seek(4294967312)", "Read(4)=0"));

    TestStream wide("", 4);
    wide.s.bufPos = far;
    wide.file.pos = far;
    wide.read();
    EXPECT_THAT(wide.calls(), ElementsAre("GetInfo", "Tell64=4294967312", "Read(4)=0"));
}

TEST(Refill, FailedReadLooksLikeTheEndAndIsRetried) {
    TestStream t("ABCDEFGH", 4);
    // Only the second Read fails; the one after it works again.
    t.file.readFault.at = 2;
    t.read(4);
    t.calls();
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=4", "Read(4)!"));
    // bufPos has already moved to 4 when the Read fails. Leaving filled and count at 0 keeps the
    // position at 4 and lets the retry start from the same offset.
    EXPECT_EQ(t.s.filled, 0u);
    EXPECT_EQ(t.s.count, 0);
    EXPECT_EQ(t.s.bufPos, 4);
    EXPECT_EQ(t.position(), 4);
    EXPECT_EQ(t.read(), 'E');
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=4", "Read(4)=4"));
}

// A host whose failing Read still stores a count.
int32_t failing_read_with_count(HostFile*, void*, uint32_t, uint32_t* count) {
    *count = 3;
    // A nonzero result means failure, so the count of 3 stored above must be ignored; believing it
    // would deliver three bytes that were never written to the buffer.
    return 5;
}

TEST(Refill, FailedReadEmptiesTheBufferWhateverCountTheHostStored) {
    TestStream t("ABCDEFGH", 4);
    t.file.base.read = failing_read_with_count;
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.s.filled, 0u);
    EXPECT_EQ(t.s.count, 0);
    EXPECT_EQ(t.position(), 0);
}

// After a failed seek no Read may follow: the host still stands at 0, and the stream would return
// 'A' where 'E' belongs. The retry finds the same disagreement and seeks again.
TEST(Refill, FailedSeekLooksLikeTheEndAndIsRetried) {
    TestStream t("ABCDEFGH", 4);
    t.read(4);
    t.file.pos = 0;
    t.file.seekFault.at = 1;
    t.calls();
    EXPECT_EQ(t.read(), -1);
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Seek64(4)!"));
    EXPECT_EQ(t.s.filled, 0u);
    EXPECT_EQ(t.s.count, 0);
    EXPECT_EQ(t.position(), 4);
    EXPECT_EQ(t.read(), 'E');
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=0", "Seek64(4)", "Read(4)=4"));
}

TEST(Refill, PersistentFailureFailsEveryRead) {
    TestStream t("ABCDEFGH", 4);
    // Fails from the first Read on, and keeps failing.
    t.file.readFault = {1, true};
    EXPECT_THAT(t.read(3), ElementsAre(-1, -1, -1));
    // One host Read per stream read: a refill does not retry by itself.
    EXPECT_EQ(t.file.readCalls, 3u);
    EXPECT_EQ(t.position(), 0);
}

// A refill leaves the cursor one past the first byte of the new buffer, so one unread is possible
// right after it. It stays within that buffer: 'C' comes back without a host call, and 'B' from
// the old buffer is not needed.
TEST(Unread, AfterARefillGivesTheFirstByteOfTheNewBufferAgain) {
    TestStream t("ABCDEF", 2);
    EXPECT_EQ(t.read(3), bytes_of("ABC"));
    t.calls();
    t.unread();
    EXPECT_EQ(t.position(), 2);
    EXPECT_EQ(t.read(), 'C');
    EXPECT_THAT(t.calls(), IsEmpty());
    EXPECT_EQ(t.position(), 3);
}

TEST(Unread, InsideTheBufferStepsBackOneByte) {
    TestStream t("ABCDEF", 8);
    EXPECT_EQ(t.read(3), bytes_of("ABC"));
    t.unread();
    EXPECT_EQ(t.position(), 2);
    EXPECT_EQ(t.read(2), bytes_of("CD"));
}

// A host that reports more bytes than it was asked for.
int32_t overdelivering_read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
    // The cast relies on the HostFile being at the start of MemoryHostFile.
    auto* m = reinterpret_cast<MemoryHostFile*>(f);
    // Copies from the start of the data whatever the host position, so it suits only a first
    // refill and data of at least size bytes.
    std::memcpy(buf, m->data.data(), size);
    *count = size + 5;
    return 0;
}

TEST(Refill, CountAboveTheBufferSizeIsClamped) {
    TestStream t("ABCDEFGH", 4);
    t.file.base.read = overdelivering_read;
    EXPECT_EQ(t.read(4), bytes_of("ABCD"));
    // The host reported 9 bytes. Unclamped, filled would be 9 and count 5 after four reads, and
    // the position would still come out as 4, so this check is the one that catches it.
    EXPECT_EQ(t.s.filled, 4u);
    EXPECT_EQ(t.position(), 4);
}

// The fields are set by hand, without a read. The sum is cut to its low 32 bits: 0x100000005 gives
// 5, and 0x80000000 + 4 - 1 gives 0x80000003.
TEST(Position, IsBufPosPlusFilledMinusCountIn32Bits) {
    TestStream t("", 4);
    t.s.bufPos = 0x100000005;
    EXPECT_EQ(t.position(), 5);
    t.s.bufPos = 0x80000000;
    t.s.filled = 4;
    t.s.count = 1;
    EXPECT_EQ(t.position(), static_cast<int32_t>(0x80000003u)); // negative as a signed offset
}

} // namespace
} // namespace kqtest
