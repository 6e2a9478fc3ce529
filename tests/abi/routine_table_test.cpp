// VwGetRtns by interface version: which entries it writes, with what, and
// that it leaves every other entry of the host's table as the host had it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tw_module.h"

namespace kqtest {
namespace {

constexpr int kHostTableSize = 48; // larger than the 36 entries the module may write

void* host_value(int entry) { return reinterpret_cast<void*>(0xC0DE0000u + static_cast<unsigned>(entry)); }

// The lowest version that writes each entry, and what it writes.
struct EntryRule {
    unsigned fromVersion;
    void* value;
};

std::array<EntryRule, 36> rules(const TwModule& m) {
    auto fn = [](auto* f) { return reinterpret_cast<void*>(f); };
    std::array<EntryRule, 36> r{};
    void* first[18] = {fn(m.streamOpen), fn(m.streamSection), fn(m.streamRead), fn(m.streamTell),
                       fn(m.streamSeek), fn(m.getInfo),       fn(m.getData),    fn(m.setData),
                       fn(m.localUp),    fn(m.localDown),     fn(m.allocProc),  fn(m.freeProc),
                       fn(m.setUser),    fn(m.setSoRtn),      fn(m.streamClose), nullptr,
                       nullptr,          fn(m.streamReadRecord)};
    for (std::size_t i = 0; i < 18; ++i) r[i] = {1, first[i]};
    r[18] = {19, fn(m.doSpecial)};
    for (std::size_t i = 19; i <= 22; ++i) r[i] = {23, nullptr};
    for (std::size_t i = 23; i <= 33; ++i) r[i] = {30, nullptr};
    r[34] = {0, nullptr};
    r[35] = {0, nullptr};
    return r;
}

class RoutineTable : public ::testing::TestWithParam<unsigned> {};

TEST_P(RoutineTable, WritesExactlyTheEntriesOfTheVersion) {
    const TwModule& m = TwModule::get();
    const unsigned version = GetParam();
    void* table[kHostTableSize];
    for (int i = 0; i < kHostTableSize; ++i) table[i] = host_value(i);

    m.getRtns(table, static_cast<uint16_t>(version));

    const auto r = rules(m);
    for (int i = 0; i < kHostTableSize; ++i) {
        bool written = i < 36 && version >= r[static_cast<size_t>(i)].fromVersion;
        void* expected = written ? r[static_cast<size_t>(i)].value : host_value(i);
        EXPECT_EQ(table[i], expected) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, RoutineTable,
                         ::testing::Values(0u, 1u, 2u, 17u, 18u, 19u, 22u, 23u, 29u, 30u, 31u,
                                           255u, 256u, 32768u, 65535u),
                         [](const auto& p) { return "version" + std::to_string(p.param); });

TEST(RoutineTable, EntriesAreTheExportedEntryPoints) {
    const TwModule& m = TwModule::get();
    void* table[36] = {};
    m.getRtns(table, 30);
    // The host may call through the table: VwGetInfo answers through entry 5.
    auto getInfo = reinterpret_cast<int32_t (*)(void*, uint16_t)>(table[5]);
    uint16_t size = 0;
    EXPECT_EQ(getInfo(&size, 2), 1);
    EXPECT_EQ(size, 1096);
    auto doSpecial = reinterpret_cast<int32_t (*)(void)>(table[18]);
    EXPECT_EQ(doSpecial(), 0);
}

} // namespace
} // namespace kqtest
