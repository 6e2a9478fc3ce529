// VwGetInfo: every type with its exact width; the bytes after the answer, and
// the whole area for a type without an answer, stay as the host had them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tw_module.h"

namespace kqtest {
namespace {

// No expected answer contains this value, so a byte that getInfo should have written but did not
// is told apart from a correct one, zeros included.
constexpr uint8_t kUntouched = 0xCC;
using Area = std::array<uint8_t, 32>;

Area fresh_area() {
    Area a;
    a.fill(kUntouched);
    return a;
}

struct FixedAnswer {
    uint16_t type;
    std::vector<uint8_t> bytes; // little-endian, exactly as wide as the answer
};

// gtest finds this by argument lookup and names a failing case by its type number.
void PrintTo(const FixedAnswer& c, std::ostream* os) { *os << "type " << c.type; }

class Info : public ::testing::TestWithParam<FixedAnswer> {};

// The length of bytes is the width under test. Type 2 expects 48 04, which is 1096 in
// little-endian order, and bytes 2 to 31 must still hold the fill; an answer written as four bytes
// would fail at byte 2.
TEST_P(Info, WritesExactlyItsValue) {
    const FixedAnswer& c = GetParam();
    Area area = fresh_area();
    EXPECT_EQ(TwModule::get().getInfo(area.data(), c.type), 1);
    for (size_t i = 0; i < area.size(); ++i) {
        uint8_t expected = i < c.bytes.size() ? c.bytes[i] : kUntouched;
        EXPECT_EQ(area[i], expected) << "byte " << i;
    }
}

// Types 8 and 9 are left out because they answer with text that changes from build to build; the
// tests below check their form instead.
INSTANTIATE_TEST_SUITE_P(Types, Info,
                         ::testing::Values(FixedAnswer{1, {44, 0}}, FixedAnswer{2, {0x48, 0x04}},
                                           FixedAnswer{3, {80, 0}}, FixedAnswer{4, {0x90, 0x01}},
                                           FixedAnswer{5, {0xB8, 0x01}}, FixedAnswer{6, {1, 0}},
                                           FixedAnswer{7, {0x00, 0x04}}, FixedAnswer{10, {0, 0}},
                                           FixedAnswer{11, {0, 0}},
                                           FixedAnswer{12, {0x78, 0x56, 0x34, 0x12}},
                                           FixedAnswer{13, {0, 0, 0, 0}}),
                         [](const auto& p) { return "type" + std::to_string(p.param.type); });

// A day below 10 has a space in place of its first digit, as in __DATE__, hence the blank in the
// pattern. The text and its NUL take 12 bytes, and the rest must stay untouched.
TEST(Info, BuildDateIsElevenCharactersAndANul) {
    Area area = fresh_area();
    EXPECT_EQ(TwModule::get().getInfo(area.data(), 8), 1);
    std::string date(reinterpret_cast<const char*>(area.data()), 11);
    EXPECT_TRUE(std::regex_match(date, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[ 123][0-9] [0-9]{4}")))
        << date;
    EXPECT_EQ(area[11], 0);
    for (size_t i = 12; i < area.size(); ++i) EXPECT_EQ(area[i], kUntouched) << "byte " << i;
}

// The pattern checks the form more than the range: 29:59:69 would pass. The text and its NUL take
// 9 bytes.
TEST(Info, BuildTimeIsEightCharactersAndANul) {
    Area area = fresh_area();
    EXPECT_EQ(TwModule::get().getInfo(area.data(), 9), 1);
    std::string time(reinterpret_cast<const char*>(area.data()), 8);
    EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << time;
    EXPECT_EQ(area[8], 0);
    for (size_t i = 9; i < area.size(); ++i) EXPECT_EQ(area[i], kUntouched) << "byte " << i;
}

TEST(Info, OverlayCodeComesFromTheExportedRecord) {
    uint16_t code = 0;
    TwModule::get().getInfo(&code, 7);
    uint16_t exported;
    // The record's first two bytes are the code. Copying them avoids any demand on the record's
    // alignment, and both values are read in the machine's own byte order.
    std::memcpy(&exported, TwModule::get().overlayId, sizeof exported);
    EXPECT_EQ(code, exported);
}

TEST(Info, UnknownTypesAnswerNothing) {
    // 14 is the first number above the highest type answered. 32768 and 65535 would be negative if
    // the type were read as a signed 16-bit number.
    for (unsigned type : {0u, 14u, 15u, 100u, 256u, 32768u, 65535u}) {
        Area area = fresh_area();
        EXPECT_EQ(TwModule::get().getInfo(area.data(), static_cast<uint16_t>(type)), 0) << type;
        EXPECT_EQ(area, fresh_area()) << type;
    }
}

} // namespace
} // namespace kqtest
