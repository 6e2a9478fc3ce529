// Where a batch's output folder puts each output: the library's own rule,
// tested on its own (its source built in, as the library exports only its
// public interface).
#include <gtest/gtest.h>

#include <string>

#include "output_names.h"

namespace kqtest {
namespace {

struct NameCase {
    const char* input;
    const char* output;
};

class MirroredOutput : public ::testing::TestWithParam<NameCase> {};

TEST_P(MirroredOutput, StaysInsideTheOutputFolder) {
    EXPECT_EQ(kq::convert::detail::mirrored_output("out", GetParam().input, ".txt"), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MirroredOutput,
    ::testing::Values(NameCase{"a.tw", "out/a.txt"}, NameCase{"d/e/a.tw", "out/d/e/a.txt"},
                      NameCase{"./d//a.tw", "out/d/a.txt"}, NameCase{"noext", "out/noext.txt"},
                      NameCase{"a.b.tw", "out/a.b.txt"}, NameCase{"/abs/a.tw", "out/abs/a.txt"},
                      NameCase{"../a.tw", "out/__/a.txt"}, NameCase{"../../x/a", "out/__/__/x/a.txt"},
                      NameCase{"d/../a.tw", "out/a.txt"}, NameCase{"-", "out/stdin.txt"},
                      NameCase{".hidden", "out/.hidden.txt"}));

} // namespace
} // namespace kqtest
