// Blocks kept per thread: given back, taken again by the same thread for
// the same size only, at most eight kept, none crossing to another thread.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "kq/cached_block.h"

namespace {

// Runs `body` on a thread of its own, so that it starts with an empty shelf.
template <typename Body>
void on_new_thread(Body body) {
    std::thread t(body);
    t.join();
}

TEST(CachedBlock, GivenBackIsTakenAgainForTheSameSizeOnly) {
    on_new_thread([] {
        void* first = nullptr;
        {
            kq::CachedBlock block = kq::CachedBlock::take(4096);
            ASSERT_TRUE(block);
            EXPECT_EQ(block.size(), 4096u);
            first = block.get();
        }
        kq::CachedBlock other = kq::CachedBlock::take(8192);
        EXPECT_NE(static_cast<void*>(other.get()), first);
        kq::CachedBlock again = kq::CachedBlock::take(4096);
        EXPECT_EQ(static_cast<void*>(again.get()), first);
    });
}

TEST(CachedBlock, AtMostEightAreKept) {
    on_new_thread([] {
        std::vector<void*> given;
        for (int i = 0; i < 9; ++i) given.push_back(kq::take_cached(1024));
        for (void* p : given) kq::give_cached(p, 1024); // the ninth is freed
        std::set<void*> taken;
        for (int i = 0; i < 8; ++i) taken.insert(kq::take_cached(1024));
        EXPECT_EQ(taken, std::set<void*>(given.begin(), given.begin() + 8));
        for (void* p : taken) kq::give_cached(p, 1024);
    });
}

TEST(CachedBlock, AnotherThreadDoesNotGetThisThreadsBlock) {
    on_new_thread([] {
        kq::CachedBlock kept = kq::CachedBlock::take(2048);
        void* mine = kept.get();
        kept = {}; // back on this thread's shelf
        void* theirs = nullptr;
        on_new_thread([&] {
            kq::CachedBlock block = kq::CachedBlock::take(2048);
            theirs = block.get();
            // Both blocks exist at once, so the addresses differ.
            EXPECT_NE(theirs, mine);
        });
        EXPECT_EQ(static_cast<void*>(kq::CachedBlock::take(2048).get()), mine);
    });
}

TEST(CachedBlock, MovedFromIsEmptyAndGivesNothingBack) {
    on_new_thread([] {
        kq::CachedBlock a = kq::CachedBlock::take(512);
        void* p = a.get();
        kq::CachedBlock b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(static_cast<void*>(b.get()), p);
    });
}

} // namespace
