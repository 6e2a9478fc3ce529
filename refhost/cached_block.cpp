#include "kq/cached_block.h"

#include <new>

namespace kq {

namespace {

// Room for what one conversion holds at a time: four read-ahead blocks, the
// output buffer and two held paragraphs.
constexpr int kShelfPlaces = 8;

struct Place {
    unsigned char* bytes;
    std::size_t size;
};

// Trivially destructible, so still usable while the thread's other
// thread_local objects are destroyed.
thread_local Place shelf[kShelfPlaces];
thread_local bool shelfClosed = false;

// Frees what the shelf holds when the thread ends; from then on blocks
// given back are freed.
struct ShelfCloser {
    bool registered = false;
    ~ShelfCloser() {
        shelfClosed = true;
        for (Place& p : shelf) {
            ::operator delete(p.bytes);
            p = {};
        }
    }
};
thread_local ShelfCloser closer;

} // namespace

void* take_cached(std::size_t size) noexcept {
    for (Place& p : shelf) {
        if (p.bytes != nullptr && p.size == size) {
            void* bytes = p.bytes;
            p = {};
            return bytes;
        }
    }
    return ::operator new(size, std::nothrow);
}

void give_cached(void* bytes, std::size_t size) noexcept {
    if (bytes == nullptr) return;
    if (!shelfClosed) {
        closer.registered = true; // its first use on a thread registers its end
        for (Place& p : shelf) {
            if (p.bytes == nullptr) {
                p = {static_cast<unsigned char*>(bytes), size};
                return;
            }
        }
    }
    ::operator delete(bytes);
}

} // namespace kq
