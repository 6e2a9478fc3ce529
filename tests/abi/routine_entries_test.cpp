// The output-routine table as a host reaches it: VwSetSoRtn writes one entry
// per routine id and ignores ids without one; VwLocalUp resets all 146.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "memory_host_file.h"
#include "record_view.h"
#include "recorder.h"

namespace kqtest {
namespace {

// Each test starts on a record that has been through localUp and has a stream open, and judges the
// module by raw bytes of that record. Most tests first call routine_entry_offsets, which finds the
// entries and also leaves a different marker in each one, so a later reset or stray write shows
// against known contents. They then make one module call and compare words or snapshots. A test
// that opens a second stream takes it down itself, since the destructor ends only the fixture's
// own stream and record.
class RoutineEntries : public ::testing::Test {
protected:
    RoutineEntries() {
        memory_service().reset();
        proc = m.allocProc();
        // Read between allocProc and localUp, so the size taken is the record's and not that of a
        // later request.
        size = memory_service().lastAllocSize;
        m.localUp(file.file(), &stream, proc);
    }
    // The stream goes down before the record it was opened with is freed.
    ~RoutineEntries() override {
        HostFile* back = nullptr;
        m.localDown(stream, &back);
        m.freeProc(proc);
    }
    void* dummy() const { return reinterpret_cast<void*>(m.soDummy); }

    const TwModule& m = TwModule::get();
    // As a member it outlives the destructor's body, so the host file still exists when localDown
    // hands it back.
    MemoryHostFile file{std::string("x")};
    TwProc* proc = nullptr;
    TwStream* stream = nullptr;
    size_t size = 0;
};

TEST_F(RoutineEntries, EveryRoutineIdHasItsOwnEntryAfterTwSave) {
    std::map<uint16_t, size_t> offsets = routine_entry_offsets(m, proc, size);
    // The helper returns an empty map as soon as one call changes anything but its own word, so a
    // stray write shows here as size 0.
    ASSERT_EQ(offsets.size(), 146u) << "VwSetSoRtn changed more than its entry";
    std::set<size_t> distinct;
    for (auto [id, at] : offsets) {
        distinct.insert(at);
        EXPECT_GE(at, 1096u) << id;
        EXPECT_LE(at + sizeof(void*), size) << id;
    }
    EXPECT_EQ(distinct.size(), 146u);
}

TEST_F(RoutineEntries, IdsWithoutAnEntryChangeNothing) {
    // Called for its effect: with a marker in each entry, a write to a wrong one becomes visible.
    routine_entry_offsets(m, proc, size);
    for (unsigned id : {0u, 119u, 120u, 149u, 150u, 255u, 256u, 4096u, 65535u}) {
        // Two values are needed: marker_routine(1) already stands in entry 1, so a stray write of
        // it there would go unseen, while a null would replace the marker.
        for (void* routine : {marker_routine(1), static_cast<void*>(nullptr)}) {
            Bytes before = snapshot(proc, size);
            m.setSoRtn(static_cast<uint16_t>(id), routine, proc);
            EXPECT_EQ(snapshot(proc, size), before) << "id " << id;
        }
    }
}

TEST_F(RoutineEntries, NullRoutineStandsForSODummy) {
    std::map<uint16_t, size_t> offsets = routine_entry_offsets(m, proc, size);
    ASSERT_EQ(offsets.size(), 146u);
    m.setSoRtn(5, nullptr, proc);
    Bytes b = snapshot(proc, size);
    EXPECT_EQ(word_at(b, offsets[5]), dummy());
    for (auto [id, at] : offsets) {
        void* expected = id == 5 ? dummy() : marker_routine(id);
        EXPECT_EQ(word_at(b, at), expected) << id;
    }
}

TEST_F(RoutineEntries, LocalUpResetsEveryEntryAndNothingElse) {
    std::map<uint16_t, size_t> offsets = routine_entry_offsets(m, proc, size);
    ASSERT_EQ(offsets.size(), 146u);
    // Gives the user values known, non-null contents before the snapshot, so a localUp that
    // cleared them would show up as changed bytes outside the entries.
    m.setUser(marker_routine(1000), marker_routine(1001), proc);
    Bytes before = snapshot(proc, size);

    MemoryHostFile other(std::string("y"));
    TwStream* second = nullptr;
    m.localUp(other.file(), &second, proc);
    Bytes after = snapshot(proc, size);
    for (auto [id, at] : offsets) EXPECT_EQ(word_at(after, at), dummy()) << id;
    std::set<size_t> entryBytes;
    for (auto [id, at] : offsets)
        for (size_t i = 0; i < sizeof(void*); ++i) entryBytes.insert(at + i);
    // This proves only that no other byte changed; that each entry was really reset is checked by
    // the loop over offsets above.
    for (size_t i : changed(before, after)) EXPECT_TRUE(entryBytes.count(i)) << "byte " << i;

    HostFile* back = nullptr;
    m.localDown(second, &back);
    EXPECT_EQ(back, other.file());
}

TEST_F(RoutineEntries, LocalUpOnAFreshRecordFillsExactly146Entries) {
    TwProc* fresh = m.allocProc();
    Bytes before = snapshot(fresh, size);
    MemoryHostFile other(std::string("y"));
    TwStream* second = nullptr;
    m.localUp(other.file(), &second, fresh);
    Bytes after = snapshot(fresh, size);
    size_t dummies = 0, changedWords = 0;
    // Steps by whole pointers from offset 0, so it finds the entries without the offset map, whose
    // making would have overwritten the fresh contents.
    for (size_t at = 0; at + sizeof(void*) <= size; at += sizeof(void*)) {
        if (word_at(after, at) == dummy()) ++dummies;
        // Counted apart from the dummies: a word that already held the dummy's address would raise
        // the first count but not this one.
        if (word_at(after, at) != word_at(before, at)) ++changedWords;
    }
    EXPECT_EQ(dummies, 146u);
    EXPECT_EQ(changedWords, 146u); // and nothing else
    HostFile* back = nullptr;
    m.localDown(second, &back);
    m.freeProc(fresh);
}

TEST_F(RoutineEntries, RoutinesInstalledBeforeLocalUpAreLost) {
    Recorder early;
    early.install(m, proc);
    TwStream* second = nullptr;
    MemoryHostFile other(std::string("y"));
    m.localUp(other.file(), &second, proc);
    // The entries are back to SODummy, so the call succeeds without reaching the early recorder. A
    // host must therefore install its routines after localUp.
    EXPECT_EQ(m.streamSection(nullptr, proc), 0);
    EXPECT_TRUE(early.calls.empty());

    Recorder late;
    late.install(m, proc);
    EXPECT_EQ(m.streamSection(nullptr, proc), 0); // whatever SoPutSection answers
    EXPECT_THAT(late.calls, ::testing::ElementsAre("section 0 0 0"));
    EXPECT_EQ(late.userMismatches, 0);
    HostFile* back = nullptr;
    m.localDown(second, &back);
}

} // namespace
} // namespace kqtest
