// A host process that defines some of the module's exported names itself
// (another filter linked in, say): the module still hands out, calls and
// reads its own definitions, not the host's.
#include <gtest/gtest.h>

#include <cstring>

#include "core/tw_proc.h"
#include "memory_host_file.h"
#include "tw_module.h"

extern "C" {
// The dynamic linker searches the executable before the libraries it loads, so a module that
// looked up its own functions by name could be given these. Their odd answers, 77, 55 and 66,
// would then show in the results.
int32_t SODummy(void) { return 77; }
int32_t VwStreamOpen(void*, void*, void*, StreamInfo*, TwProc*) { return 55; }
int32_t VwGetInfo(void*, uint16_t) { return 66; }
const char TwInit[80] = "host keywords";
const uint8_t VwTwOverlayId[360] = {0x09, 0x09, 0x09, 'H', 'o', 's', 't', 0};
}

namespace kqtest {
namespace {

TEST(Interposition, RoutineTableHoldsTheModulesEntryPoints) {
    const TwModule& m = TwModule::get();
    // Without two different addresses the comparisons below would prove nothing, so the test stops
    // here if they are equal.
    ASSERT_NE(reinterpret_cast<void*>(m.streamOpen), reinterpret_cast<void*>(&::VwStreamOpen));
    void* table[36] = {};
    m.getRtns(table, 30);
    EXPECT_EQ(table[0], reinterpret_cast<void*>(m.streamOpen));
    EXPECT_EQ(table[5], reinterpret_cast<void*>(m.getInfo));
}

// The host's record above would give code 0x0909 and a name starting with "Host"; the module's own
// gives 0x0400 and "TotalWord". The keywords are compared by address, so an equal copy elsewhere
// would not pass.
TEST(Interposition, OpenUsesTheModulesOwnData) {
    const TwModule& m = TwModule::get();
    TwProc* proc = m.allocProc();
    StreamInfo info{};
    m.streamOpen(nullptr, nullptr, nullptr, &info, proc);
    EXPECT_STREQ(info.formatName, "TotalWord");
    EXPECT_EQ(proc->save.keywords, m.twInit);
    uint16_t code = 0;
    m.getInfo(&code, 7);
    EXPECT_EQ(code, 0x0400);
    m.freeProc(proc);
}

TEST(Interposition, DefaultRoutineIsTheModulesSODummy) {
    const TwModule& m = TwModule::get();
    TwProc* proc = m.allocProc();
    MemoryHostFile file(std::string("x"));
    TwStream* stream = nullptr;
    m.localUp(file.file(), &stream, proc);
    EXPECT_EQ(proc->soRtnTable[routine_slot(SO_PUTBREAK)], reinterpret_cast<void*>(m.soDummy));
    // Null asks for the default routine. The slot must then hold SODummy's address and not the
    // null itself.
    m.setSoRtn(SO_PUTCHAR, nullptr, proc);
    EXPECT_EQ(proc->soRtnTable[routine_slot(SO_PUTCHAR)], reinterpret_cast<void*>(m.soDummy));
    HostFile* back = nullptr;
    m.localDown(stream, &back);
    m.freeProc(proc);
}

} // namespace
} // namespace kqtest
