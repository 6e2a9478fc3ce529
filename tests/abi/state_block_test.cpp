// VwGetData and VwSetData between two host areas: exactly 44 bytes, each in
// its fixed direction, nothing after the block touched in either area.
#include <gtest/gtest.h>

#include <array>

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

TEST(StateBlock, GetDataCopiesFromItsSecondArgumentToItsFirst) {
    Area target = numbered(100), source = numbered(1);
    const Area targetBefore = target, sourceBefore = source;
    TwModule::get().getData(target.data(), source.data());
    expect_copied(target, source, targetBefore);
    EXPECT_EQ(source, sourceBefore);
}

TEST(StateBlock, SetDataCopiesFromItsFirstArgumentToItsSecond) {
    Area source = numbered(1), target = numbered(100);
    const Area targetBefore = target, sourceBefore = source;
    TwModule::get().setData(source.data(), target.data());
    expect_copied(target, source, targetBefore);
    EXPECT_EQ(source, sourceBefore);
}

TEST(StateBlock, InfoTypeOneGivesTheBlockSize) {
    uint16_t size = 0;
    TwModule::get().getInfo(&size, 1);
    EXPECT_EQ(size, 44);
}

} // namespace
} // namespace kqtest
