// The entry points that do nothing, called the way a host may call them:
// with the argument lists of the routines they stand in for.
#include <gtest/gtest.h>

#include <array>

#include "host/output_routines.h"
#include "tw_module.h"

namespace kqtest {
namespace {

// The cast goes through void* so that an entry point of one signature can be called with the
// argument list of another; the compiler sets up the call from Fn alone.
template <typename Fn>
Fn as(auto* f) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(f));
}

// Each cast passes the argument list of one output routine type. The last call passes no
// arguments, and the answer must be 0 there too.
TEST(DoNothing, SODummyTakesEveryOutputRoutinesArgumentsAndAnswersZero) {
    const TwModule& m = TwModule::get();
    int u1 = 0, u2 = 0;
    SoTabStop stop = {1, 0, 0, 144};
    EXPECT_EQ(as<SoPutCharFn>(m.soDummy)(65, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutSpecialCharFn>(m.soDummy)(1, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutTabStopFn>(m.soDummy)(&stop, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutBreakFn>(m.soDummy)(1, 0, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutSectionFn>(m.soDummy)(0, 0, 0, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutFontSizeFn>(m.soDummy)(12, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutSpacingFn>(m.soDummy)(3, 240, 0, 0, &u1, &u2), 0);
    EXPECT_EQ(as<SoPutFormatFn>(m.soDummy)(8, 2, 1, 0, &u1, &u2), 0);
    EXPECT_EQ(m.soDummy(), 0);
}

// The pointers passed include null and the same area several times over, so a routine that read or
// wrote through its arguments would crash or change the area.
TEST(DoNothing, EntryPointsAcceptWhateverTheyArePassed) {
    const TwModule& m = TwModule::get();
    std::array<uint8_t, 64> area;
    // The fill is not zero, so clearing the area would be noticed as well as writing data into it.
    area.fill(0x5C);
    const auto before = area;
    using Two = void (*)(void*, void*);
    using Five = int32_t (*)(void*, void*, void*, void*, void*);
    as<Two>(m.streamClose)(area.data(), area.data());
    as<Two>(m.streamReadRecord)(area.data(), nullptr);
    EXPECT_EQ(as<Five>(m.doSpecial)(area.data(), nullptr, area.data(), nullptr, area.data()), 0);
    EXPECT_EQ(m.doSpecial(), 0);
    as<Two>(m.getSectionDataFunc)(area.data(), area.data());
    as<Two>(m.setSectionDataFunc)(area.data(), area.data());
    m.streamClose();
    m.streamReadRecord();
    m.getSectionDataFunc();
    m.setSectionDataFunc();
    EXPECT_EQ(area, before);
}

} // namespace
} // namespace kqtest
