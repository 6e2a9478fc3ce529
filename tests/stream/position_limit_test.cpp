// Positions are 32-bit offsets: the stream delivers the bytes of a file up
// to the offset 4 GiB - 1 and ends there as at the end of input, so that
// every position (the end's too) fits and the work on any file is bounded.
#include <gtest/gtest.h>

#include <vector>

#include "sparse_host_file.h"
#include "stream/tw_stream.h"

namespace kqtest {
namespace {

constexpr uint64_t kLimit = 0xFFFFFFFFu; // the first offset never delivered

struct SparseStream {
    SparseHostFile file;
    std::vector<uint8_t> buffer;
    TwStream s{};

    SparseStream(uint64_t size, uint32_t bufSize) : file(size), buffer(bufSize) {
        s.hostFile = file.file();
        s.buffer = s.cur = buffer.data();
        s.bufSize = bufSize;
    }
    int read() { return tw::read_byte(&s); }
    int seek(uint64_t offset) { return tw::seek(&s, static_cast<int32_t>(static_cast<uint32_t>(offset))); }
    uint32_t position() const { return static_cast<uint32_t>(tw::position(&s)); }
};

// Bytes read from `from` on, at most `most`, until the end.
std::vector<int> read_from(SparseStream& t, uint64_t from, int most) {
    t.seek(from);
    std::vector<int> got;
    for (int i = 0; i < most; ++i) {
        int b = t.read();
        if (b < 0) break;
        got.push_back(b);
    }
    return got;
}

struct LimitCase {
    const char* name;
    uint64_t fileSize;
    uint64_t from;
    uint32_t bufSize;
    size_t bytes;          // bytes delivered from `from` on
    uint32_t endPosition;  // the position at the end
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class PositionLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PositionLimit, DeliversOnlyTheBytesBeforeIt) {
    const LimitCase& c = GetParam();
    SparseStream t(c.fileSize, c.bufSize);
    t.file.pieces[c.from] = "Z";
    std::vector<int> got = read_from(t, c.from, 100000);
    EXPECT_EQ(got.size(), c.bytes);
    if (!got.empty()) {
        EXPECT_EQ(got[0], 'Z');
    }
    EXPECT_EQ(t.position(), c.endPosition);
    // The end stays the end: again -1, and the position does not move.
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.read(), -1);
    EXPECT_EQ(t.position(), c.endPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PositionLimit,
    ::testing::Values(
        // A file that ends below the limit is read to its end, its last byte included.
        LimitCase{"fileEndsJustBelow", kLimit, kLimit - 16, 64, 16, 0xFFFFFFFFu},
        LimitCase{"fileEndsFurtherBelow", kLimit - 5, kLimit - 16, 64, 11, 0xFFFFFFFAu},
        // Longer files end at the limit, whatever the buffer holds beyond it.
        LimitCase{"fourGib", kLimit + 1, kLimit - 16, 64, 16, 0xFFFFFFFFu},
        LimitCase{"fiveGib", 5 * (kLimit + 1), kLimit - 16, 64, 16, 0xFFFFFFFFu},
        LimitCase{"bufferStraddlesTheLimit", 5 * (kLimit + 1), kLimit - 1000, 4096, 1000,
                  0xFFFFFFFFu},
        LimitCase{"bufferEndsAtTheLimit", 5 * (kLimit + 1), kLimit - 128, 64, 128, 0xFFFFFFFFu},
        LimitCase{"seekToTheLimit", 5 * (kLimit + 1), kLimit, 64, 0, 0xFFFFFFFFu}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PositionLimitSeek, BackFromTheLimitReadsAgain) {
    SparseStream t(5 * (kLimit + 1), 64);
    t.file.pieces[100] = "abc";
    EXPECT_EQ(read_from(t, kLimit - 3, 10).size(), 3u);
    EXPECT_EQ(read_from(t, 100, 3), (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_EQ(t.position(), 103u);
}

} // namespace
} // namespace kqtest
