// Seek: inside the buffered bytes without the host, elsewhere through the
// host's 32-bit Seek, with a failure left for the next refill to repair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_stream.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Seek, InsideTheBufferMakesNoHostCall) {
    TestStream t("ABCDEFGH", 4);
    EXPECT_EQ(t.read(), 'A');
    t.calls();
    EXPECT_EQ(t.seek(2), 0);
    EXPECT_EQ(t.s.count, 2);
    EXPECT_EQ(t.cur_index(), 2);
    EXPECT_EQ(t.position(), 2);
    EXPECT_EQ(t.read(), 'C');
    EXPECT_EQ(t.seek(0), 0);
    EXPECT_EQ(t.read(), 'A');
    EXPECT_EQ(t.seek(3), 0);
    EXPECT_EQ(t.read(), 'D');
    EXPECT_EQ(t.s.count, 0);
    EXPECT_THAT(t.calls(), IsEmpty());
}

TEST(Seek, JustPastTheBufferedBytesGoesToTheHostOnce) {
    TestStream t("ABCDEFGH", 4);
    t.read();
    uint8_t* curBefore = t.s.cur;
    t.calls();
    EXPECT_EQ(t.seek(4), 0);
    EXPECT_THAT(t.calls(), ElementsAre("Seek(4)")); // the 32-bit entry although 64-bit is offered
    EXPECT_EQ(t.s.filled, 0u);
    EXPECT_EQ(t.s.count, 0);
    EXPECT_EQ(t.s.bufPos, 4);
    EXPECT_EQ(t.s.cur, curBefore);
    EXPECT_EQ(t.position(), 4);
    // The host reports the target as its position: no second seek.
    EXPECT_EQ(t.read(), 'E');
    EXPECT_THAT(t.calls(), ElementsAre("GetInfo", "Tell64=4", "Read(4)=4"));
}

// Seeks that leave the buffered bytes: after reading `readFirst` bytes, the
// seeks go to the host, and the next read refills from the last target.
struct HostSeekCase {
    const char* name;
    const char* bytes;
    int readFirst;
    std::vector<int32_t> targets;
    int next; // the byte read after the seeks
    std::vector<std::string> calls;
};

void PrintTo(const HostSeekCase& c, std::ostream* os) { *os << c.name; }

class SeekToTheHost : public ::testing::TestWithParam<HostSeekCase> {};

TEST_P(SeekToTheHost, RefillsFromTheTarget) {
    const HostSeekCase& c = GetParam();
    TestStream t(c.bytes, 4);
    t.read(c.readFirst);
    t.calls();
    for (int32_t target : c.targets) EXPECT_EQ(t.seek(target), 0);
    EXPECT_EQ(t.read(), c.next);
    EXPECT_EQ(t.calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekToTheHost,
    ::testing::Values(
        HostSeekCase{"BeforeTheBuffer", "ABCDEFGH", 5, {1}, 'B',
                     {"Seek(1)", "GetInfo", "Tell64=1", "Read(4)=4"}},
        HostSeekCase{"WithAnEmptyBufferAlways", "ABCDEFGH", 0, {0, 2}, 'C',
                     {"Seek(0)", "Seek(2)", "GetInfo", "Tell64=2", "Read(4)=4"}},
        HostSeekCase{"AfterTheEndOfInput", "AB", 3, {1}, 'B',
                     {"Seek(1)", "GetInfo", "Tell64=1", "Read(4)=1"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Seek, FailureLeavesTheStreamEmptyAtTheTargetAndRefillSeeksAgain) {
    for (bool has64 : {true, false}) {
        SCOPED_TRACE(has64 ? "64-bit host" : "32-bit host");
        TestStream t("ABCDEFGH", 4);
        t.file.set_has64(has64);
        t.read();
        t.file.seekFault.at = 1;
        t.calls();
        EXPECT_EQ(t.seek(6), -1);
        EXPECT_EQ(t.s.filled, 0u);
        EXPECT_EQ(t.s.count, 0);
        EXPECT_EQ(t.s.bufPos, 6);
        EXPECT_EQ(t.position(), 6);
        EXPECT_EQ(t.read(), 'G');
        std::string tell = has64 ? "Tell64=4" : "Tell=4";
        std::string seek = has64 ? "Seek64(6)" : "Seek(6)";
        EXPECT_THAT(t.calls(), ElementsAre("Seek(6)!", "GetInfo", tell, seek, "Read(4)=2"));
    }
}

// Positions are 32-bit offsets taken as unsigned: a negative one is an offset
// above 2 GiB, zero-extended for the host.
TEST(Seek, TargetIsTakenAsUnsigned) {
    TestStream t("ABCD", 4);
    EXPECT_EQ(t.seek(-1), 0);
    EXPECT_THAT(t.calls(), ElementsAre("Seek(4294967295)"));
    EXPECT_EQ(t.s.bufPos, 0xFFFFFFFF);
    EXPECT_EQ(t.position(), -1);
}

TEST(Seek, InsideABufferAboveTwoGib) {
    TestStream t("", 4);
    t.buffer = {'W', 'X', 'Y', 'Z'};
    t.s.buffer = t.s.cur = t.buffer.data();
    t.s.bufPos = 0x80000000;
    t.s.filled = 4;
    t.s.count = 4;
    EXPECT_EQ(t.seek(static_cast<int32_t>(0x80000002u)), 0);
    EXPECT_EQ(t.read(), 'Y');
    EXPECT_THAT(t.calls(), IsEmpty());
}

} // namespace
} // namespace kqtest
