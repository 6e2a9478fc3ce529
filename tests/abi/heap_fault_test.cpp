// VwLocalUp and VwLocalDown against a process heap that fails on demand:
// what is allocated and released, what the host receives, and that the
// routine table is reset in every case. A read allocates nothing.
#include <gtest/gtest.h>

#include <set>

#include "heap_interposer.h"
#include "memory_host_file.h"
#include "option_service.h"
#include "record_view.h"
#include "state_block.h"

namespace kqtest {
namespace {

class HeapFault : public ::testing::Test {
protected:
    HeapFault() {
        option_service().calls.reserve(8); // recording the option call allocates nothing then
        memory_service().reset();
        proc = m.allocProc();
        size = memory_service().lastAllocSize;
        entries = routine_entry_offsets(m, proc, size); // every entry holds a marker now
    }
    ~HeapFault() override { m.freeProc(proc); }

    // VwLocalUp with the heap watched; the stream it stored.
    TwStream* local_up(uint64_t failAt, bool persistent = false) {
        TwStream* out = reinterpret_cast<TwStream*>(&file); // anything but null
        heap().watch();
        heap().failAt = failAt;
        heap().persistent = persistent;
        m.localUp(file.file(), &out, proc);
        heap().watching = false;
        return out;
    }

    void expect_routine_table_reset() {
        ASSERT_EQ(entries.size(), 146u);
        Bytes b = snapshot(proc, size);
        for (auto [id, at] : entries)
            EXPECT_EQ(word_at(b, at), reinterpret_cast<void*>(m.soDummy)) << "routine id " << id;
    }

    OptionServiceGuard guard; // first: the constructor body finds the service fresh
    const TwModule& m = TwModule::get();
    MemoryHostFile file{std::string("abc")};
    TwProc* proc = nullptr;
    size_t size = 0;
    std::map<uint16_t, size_t> entries;
};

TEST_F(HeapFault, RecordAllocationFailsBeforeAnyBuffer) {
    EXPECT_EQ(local_up(1), nullptr);
    EXPECT_EQ(heap().mallocs, 1);
    EXPECT_EQ(heap().frees, 0);
    EXPECT_EQ(option_service().calls.size(), 1u);
    expect_routine_table_reset();
}

TEST_F(HeapFault, BufferAllocationFailsAndTheRecordIsFreed) {
    EXPECT_EQ(local_up(2), nullptr);
    ASSERT_EQ(heap().mallocs, 2);
    EXPECT_EQ(heap().sizes[1], 2048u);
    ASSERT_EQ(heap().frees, 1);
    EXPECT_EQ(heap().freed[0], heap().returned[0]);
    expect_routine_table_reset();
}

// The configured size is tried once: when the heap cannot give it, the
// record is freed and the host receives null, with no smaller buffer tried.
struct ConfiguredSizeCase {
    const char* name;
    uint32_t kib;
    uint32_t bufSize;
};

class ConfiguredSizeFails : public HeapFault,
                            public ::testing::WithParamInterface<ConfiguredSizeCase> {};

TEST_P(ConfiguredSizeFails, StoresNullAndFreesTheRecord) {
    option_service().answer_kib(GetParam().kib);
    EXPECT_EQ(local_up(2), nullptr);
    ASSERT_EQ(heap().mallocs, 2);
    EXPECT_EQ(heap().sizes[1], GetParam().bufSize);
    ASSERT_EQ(heap().frees, 1);
    EXPECT_EQ(heap().freed[0], heap().returned[0]);
    expect_routine_table_reset();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConfiguredSizeFails,
                         ::testing::Values(ConfiguredSizeCase{"fourKib", 4, 4096},
                                           ConfiguredSizeCase{"twoKib", 2, 2048},
                                           ConfiguredSizeCase{"oneMib", 1024, 1048576},
                                           ConfiguredSizeCase{"zeroKibDefault", 0, 2048}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HeapFault, LocalDownReleasesBufferAndRecord) {
    TwStream* stream = local_up(0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(heap().mallocs, 2);
    std::set<void*> allocated = {heap().returned[0], heap().returned[1]};
    HostFile* back = nullptr;
    heap().watch();
    m.localDown(stream, &back);
    heap().watching = false;
    EXPECT_EQ(back, file.file());
    EXPECT_EQ(heap().mallocs, 0);
    ASSERT_EQ(heap().frees, 2);
    EXPECT_EQ((std::set<void*>{heap().freed[0], heap().freed[1]}), allocated);
}

TEST_F(HeapFault, ReadingAllocatesNothing) {
    MemoryHostFile doc(std::string("..LAYOUT002\nSome \x12text\x12\x14\r\n more\n..LYT +++LIFETREE\r\n"
                                   "LYT 001;MR\\05;+14;\rTS12;\rLYT 002;MR/50;\rFJt;\r\x1a"));
    doc.recordCalls = false;
    TwStream* stream = nullptr;
    m.localUp(doc.file(), &stream, proc); // SODummy everywhere: nothing on the test's side allocates
    ASSERT_NE(stream, nullptr);
    StreamInfo info{};
    m.streamOpen(nullptr, nullptr, nullptr, &info, proc);
    heap().watch();
    int32_t first = m.streamRead(stream, proc);
    m.streamTell(stream, proc);
    m.streamSeek(stream, proc);
    int32_t second = m.streamRead(stream, proc);
    heap().watching = false;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, -1); // the rest of the file read as text
    EXPECT_EQ(heap().mallocs, 0);
    EXPECT_EQ(heap().frees, 0);
    HostFile* back = nullptr;
    m.localDown(stream, &back);
}

} // namespace
} // namespace kqtest
