// VwGetData and VwSetData between two host areas: exactly 44 bytes, each in
// its fixed direction, nothing after the block touched in either area.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tw_module.h"

namespace kqtest {
namespace {

using Area = std::array<uint8_t, 64>;

Area numbered(uint8_t from) {
    Area a;
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(from + i);
    return a;
}

void expect_copied(const Area& to, const Area& from, const Area& toBefore) {
    for (size_t i = 0; i < to.size(); ++i) EXPECT_EQ(to[i], i < 44 ? from[i] : toBefore[i]) << "byte " << i;
}

// VwGetData(target, source) and VwSetData(source, target): the same copy
// with the arguments the other way round.
struct CopyCase {
    const char* name;
    bool targetFirst; // the entry point's first argument is the target
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class StateBlockCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(StateBlockCopy, CopiesExactlyTheBlockFromSourceToTarget) {
    const TwModule& m = TwModule::get();
    Area target = numbered(100), source = numbered(1);
    const Area targetBefore = target, sourceBefore = source;
    if (GetParam().targetFirst) {
        m.getData(target.data(), source.data());
    } else {
        m.setData(source.data(), target.data());
    }
    expect_copied(target, source, targetBefore);
    EXPECT_EQ(source, sourceBefore);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, StateBlockCopy,
                         ::testing::Values(CopyCase{"GetDataCopiesFromItsSecondArgumentToItsFirst", true},
                                           CopyCase{"SetDataCopiesFromItsFirstArgumentToItsSecond", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StateBlock, InfoTypeOneGivesTheBlockSize) {
    uint16_t size = 0;
    TwModule::get().getInfo(&size, 1);
    EXPECT_EQ(size, 44);
}

} // namespace
} // namespace kqtest
