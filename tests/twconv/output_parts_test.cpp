// twconv's own parts: where --output-dir puts an output, and the file that
// appears only when committed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "atomic_file.h"
#include "writer.h"
#include "output_names.h"
#include "twconv_runner.h"

namespace kqtest {
namespace {

struct NameCase {
    const char* input;
    const char* output;
};

class MirroredOutput : public ::testing::TestWithParam<NameCase> {};

// Inputs are joined under "out" with their extension swapped for .txt. Folders of the input
// survive in the result, so inputs of the same name from different folders keep apart.
TEST_P(MirroredOutput, StaysInsideTheOutputFolder) {
    EXPECT_EQ(kq::convert::detail::mirrored_output("out", GetParam().input, ".txt"), GetParam().output);
}

// The rows pin the edge cases: each leading ".." becomes a "__" folder, so "../../x/a" gives
// out/__/__/x/a.txt, while "d/../a.tw" cancels out to out/a.txt. An absolute path loses its root,
// only the last extension is replaced, and the dot that starts ".hidden" does not count as one.
INSTANTIATE_TEST_SUITE_P(
    Table, MirroredOutput,
    ::testing::Values(NameCase{"a.tw", "out/a.txt"}, NameCase{"d/e/a.tw", "out/d/e/a.txt"},
                      NameCase{"./d//a.tw", "out/d/a.txt"}, NameCase{"noext", "out/noext.txt"},
                      NameCase{"a.b.tw", "out/a.b.txt"}, NameCase{"/abs/a.tw", "out/abs/a.txt"},
                      NameCase{"../a.tw", "out/__/a.txt"}, NameCase{"../../x/a", "out/__/__/x/a.txt"},
                      NameCase{"d/../a.tw", "out/a.txt"}, NameCase{"-", "out/stdin.txt"},
                      NameCase{".hidden", "out/.hidden.txt"}));

TEST(AtomicFile, NothingAppearsUntilCommitted) {
    ScratchDir dir;
    {
        // The inner block matters: its end destroys the file without a commit, and the next check
        // looks at what that leaves.
        kq::convert::detail::AtomicFile f(dir / "out.txt");
        ASSERT_EQ(write(f.fd(), "new", 3), 3);
        EXPECT_EQ(dir.files(), std::vector<std::string>{});
    }
    EXPECT_EQ(dir.files(), std::vector<std::string>{}); // dropped: nothing left

    dir.write("out.txt", "old");
    kq::convert::detail::AtomicFile f(dir / "out.txt");
    ASSERT_EQ(write(f.fd(), "new", 3), 3);
    // Readers of the old name see the old bytes until commit().
    EXPECT_EQ(read_file(dir / "out.txt"), "old");
    f.commit();
    EXPECT_EQ(read_file(dir / "out.txt"), "new");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, MissingFolderIsAnOutputError) {
    try {
        kq::convert::detail::AtomicFile f("/nonexistent/dir/out.txt");
        ADD_FAILURE() << "created";
    } catch (const kq::convert::detail::OutputError& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/dir/out.txt: cannot create: No such file or directory");
    }
}

} // namespace
} // namespace kqtest
