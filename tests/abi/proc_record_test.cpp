// VwAllocProc and VwFreeProc through a host memory service that hands out
// dirty memory and fails on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory_host_file.h"
#include "memory_service.h"
#include "record_view.h"
#include "tw_module.h"

namespace kqtest {
namespace {

// TwSave, 146 routine entries, user1, user2 and the handle at the least.
constexpr size_t kMinimalRecordSize = 1096 + 146 * sizeof(void*) + 3 * sizeof(void*);

class ProcRecord : public ::testing::Test {
protected:
    // The memory service is shared by all tests, so its log, faults and counts are cleared before
    // each one.
    ProcRecord() { memory_service().reset(); }
    const TwModule& m = TwModule::get();
};

TEST_F(ProcRecord, AllocHandsOutAZeroedRecordFromDirtyMemory) {
    TwProc* proc = m.allocProc();
    ASSERT_NE(proc, nullptr);
    MemoryServiceControl& ms = memory_service();
    EXPECT_EQ(ms.log, "AL");
    // Taken directly after the allocation, because a later one would overwrite it.
    size_t size = ms.lastAllocSize;
    EXPECT_GE(size, kMinimalRecordSize);
    EXPECT_NE(static_cast<void*>(proc), ms.lastHandle); // the address comes from the lock

    // Every byte is zero but the one word that holds the handle, after TwSave.
    Bytes b = snapshot(proc, size);
    // Finds the handle by value, one pointer-sized word at a time, so the test does not need to
    // know the record's layout. Exactly one word may hold it, at offset 1096 or later, which is
    // past TwSave.
    std::vector<size_t> handleWords;
    for (size_t at = 0; at + sizeof(void*) <= size; at += sizeof(void*))
        if (word_at(b, at) == ms.lastHandle) handleWords.push_back(at);
    ASSERT_EQ(handleWords.size(), 1u);
    EXPECT_GE(handleWords[0], 1096u);
    // Goes byte by byte so that leftovers of the dirty memory are found anywhere, padding
    // included; only the bytes of the handle word are excused.
    for (size_t i = 0; i < size; ++i) {
        bool inHandle = i >= handleWords[0] && i < handleWords[0] + sizeof(void*);
        if (!inHandle) {
            ASSERT_EQ(b[i], 0) << "byte " << i;
        }
    }
    m.freeProc(proc);
}

// The log has one letter for each service call: A for allocate, L for lock, U for unlock, F for
// free. ALUF therefore proves the order as well as the calls.
TEST_F(ProcRecord, FreeUnlocksThenFreesTheHandle) {
    TwProc* proc = m.allocProc();
    ASSERT_NE(proc, nullptr);
    void* handle = memory_service().lastHandle;
    m.freeProc(proc);
    EXPECT_EQ(memory_service().log, "ALUF");
    EXPECT_EQ(memory_service().lastUnlocked, handle);
    EXPECT_EQ(memory_service().lastFreed, handle);
    EXPECT_EQ(memory_service().live, 0u);
}

// With no handle there is nothing to lock or to free, so the log ends after A.
TEST_F(ProcRecord, AllocatorFailureGivesNullAndNoLock) {
    memory_service().allocFault.at = 1;
    EXPECT_EQ(m.allocProc(), nullptr);
    EXPECT_EQ(memory_service().log, "A");
    EXPECT_EQ(memory_service().live, 0u);
}

// The allocation succeeded here, so its handle must be freed or it would leak. No U appears in the
// log because the lock never took hold.
TEST_F(ProcRecord, LockFailureGivesTheHandleBack) {
    memory_service().lockFault.at = 1;
    EXPECT_EQ(m.allocProc(), nullptr);
    EXPECT_EQ(memory_service().log, "ALF");
    EXPECT_EQ(memory_service().lastFreed, memory_service().lastHandle);
    EXPECT_EQ(memory_service().live, 0u);
}

TEST_F(ProcRecord, RecordWithoutHandleIsLeftAlone) {
    TwProc* proc = m.allocProc();
    ASSERT_NE(proc, nullptr);
    std::vector<uint64_t> zero((memory_service().lastAllocSize + 7) / 8, 0);
    std::string logBefore = memory_service().log;
    m.freeProc(reinterpret_cast<TwProc*>(zero.data()));
    // An unchanged log means that neither unlock nor free was called for the null handle.
    EXPECT_EQ(memory_service().log, logBefore);
    m.freeProc(proc);
}

// Both records are live before the first is freed. If the handle were kept in one shared place
// instead of in each record, freeing the first would give back the second's handle.
TEST_F(ProcRecord, EachRecordGivesBackItsOwnHandle) {
    TwProc* first = m.allocProc();
    void* firstHandle = memory_service().lastHandle;
    TwProc* second = m.allocProc();
    void* secondHandle = memory_service().lastHandle;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    m.freeProc(first);
    EXPECT_EQ(memory_service().lastFreed, firstHandle);
    m.freeProc(second);
    EXPECT_EQ(memory_service().lastFreed, secondHandle);
    EXPECT_EQ(memory_service().live, 0u);
}

TEST_F(ProcRecord, FreeLeavesTheStreamToLocalDown) {
    TwProc* proc = m.allocProc();
    ASSERT_NE(proc, nullptr);
    MemoryHostFile file("abc");
    TwStream* stream = nullptr;
    m.localUp(file.file(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    // The record goes first here, the reverse of the other tests, so localDown has to manage with
    // the stream alone.
    m.freeProc(proc);
    HostFile* back = nullptr;
    m.localDown(stream, &back); // a stream released by VwFreeProc would fail here under ASan
    EXPECT_EQ(back, file.file());
}

} // namespace
} // namespace kqtest
