// The spill buffer: memory up to its bound, then everything in an unnamed
// temporary file, read back whole and in order; its failures say which step
// failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "kq/support/spill_buffer.h"
#include "scratch_folder.h"

namespace supporttest {
namespace {

using kq::support::SpillBuffer;
using kq::support::SpillFailure;

std::string read_all(SpillBuffer& b) {
    std::string out;
    EXPECT_TRUE(b.read([&](std::string_view chunk) { out.append(chunk); }));
    return out;
}

// Each case: the bound, the appends, and after which append (1-based; 0:
// never) the bytes are in the file.
struct Crossing {
    const char* name;
    uint64_t bound;
    std::vector<std::string> appends;
    std::size_t spilledAt;
};

void PrintTo(const Crossing& c, std::ostream* os) { *os << c.name; }

class SpillBufferCrossing : public ::testing::TestWithParam<Crossing> {
protected:
    ScratchFolder tmp_;
};

TEST_P(SpillBufferCrossing, KeepsEveryByteInOrderOnEitherSideOfTheBound) {
    const Crossing& c = GetParam();
    ScopedEnv tmpdir("TMPDIR", tmp_.path().string());
    SpillBuffer b(c.bound);
    std::string expected;
    for (std::size_t i = 0; i < c.appends.size(); ++i) {
        ASSERT_TRUE(b.append(c.appends[i]));
        expected += c.appends[i];
        const bool spilled = c.spilledAt != 0 && i + 1 >= c.spilledAt;
        EXPECT_EQ(b.file() >= 0, spilled) << "after append " << i + 1;
        EXPECT_EQ(b.memory(), spilled ? "" : expected) << "after append " << i + 1;
        EXPECT_EQ(b.size(), expected.size());
        EXPECT_LE(b.memory().size(), c.bound);
        EXPECT_EQ(read_all(b), expected) << "after append " << i + 1;
    }
    EXPECT_TRUE(tmp_.names().empty()); // the file has no name
}

const std::string kLong(200 * 1024, 'x'); // more than one read back
INSTANTIATE_TEST_SUITE_P(
    Bounds, SpillBufferCrossing,
    ::testing::Values(Crossing{"UpToTheBoundInMemory", 8, {"abcd", "efgh"}, 0},
                      Crossing{"OneByteOverSpills", 8, {"abcd", "efgh", "i", "jkl"}, 3},
                      Crossing{"OneLargeAppendSpills", 8, {"ab", "cdefghijk", "l"}, 2},
                      Crossing{"ZeroBoundSpillsAtOnce", 0, {"", "a", "bc"}, 2},
                      Crossing{"LongContentReadBackWhole", 1024, {"head", kLong, "tail"}, 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SpillBuffer, WithoutUnnamedFilesLeavesNoNameBehind) {
    ScratchFolder tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    ScopedEnv named(kNamedTemporaries, "1");
    SpillBuffer b(4);
    ASSERT_TRUE(b.append("abcdef"));
    ASSERT_TRUE(b.append("gh"));
    EXPECT_GE(b.file(), 0);
    EXPECT_EQ(read_all(b), "abcdefgh");
    EXPECT_TRUE(tmp.names().empty());
}

TEST(SpillBuffer, AFileThatCannotBeMadeSaysWhere) {
    ScratchFolder tmp;
    const std::string missing = (tmp.path() / "missing").string();
    ScopedEnv tmpdir("TMPDIR", missing);
    SpillBuffer b(4);
    ASSERT_TRUE(b.append("abcd"));
    EXPECT_FALSE(b.append("e"));
    EXPECT_EQ(b.failure().step, SpillFailure::Step::Create);
    EXPECT_EQ(b.failure().error, ENOENT);
    EXPECT_EQ(b.failure().folder, missing);
}

} // namespace
} // namespace supporttest
