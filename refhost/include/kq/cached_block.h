// Large buffers kept per thread for the next document. A conversion's
// read-ahead blocks, output buffer and held paragraph are taken from the
// thread's shelf and given back when it ends, so documents one after
// another on a thread cost no allocation, and no growing and trimming of
// the heap: with many threads, that growing and trimming (an mprotect, then
// page faults, each under the process's one address-space lock) kept them
// waiting on each other.
#ifndef KQ_CACHED_BLOCK_H
#define KQ_CACHED_BLOCK_H

#include <cstddef>
#include <utility>

namespace kq {

// A block of `size` bytes, one this thread gave back when there is one of
// that size (its content is then what was left in it); nullptr when it
// cannot be allocated.
void* take_cached(std::size_t size) noexcept;
// Gives a block from take_cached back to the shelf of the calling thread
// (or frees it when the shelf is full or the thread is ending).
void give_cached(void* bytes, std::size_t size) noexcept;

// A block from take_cached, given back when destroyed.
class CachedBlock {
public:
    CachedBlock() noexcept = default;
    // Empty when it cannot be allocated.
    static CachedBlock take(std::size_t size) noexcept {
        return {static_cast<unsigned char*>(take_cached(size)), size};
    }
    ~CachedBlock() {
        if (bytes_ != nullptr) give_cached(bytes_, size_);
    }
    CachedBlock(CachedBlock&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    CachedBlock& operator=(CachedBlock&& other) noexcept {
        CachedBlock(std::move(other)).swap(*this);
        return *this;
    }
    CachedBlock(const CachedBlock&) = delete;
    CachedBlock& operator=(const CachedBlock&) = delete;

    unsigned char* get() const noexcept { return bytes_; }
    char* chars() const noexcept { return reinterpret_cast<char*>(bytes_); }
    std::size_t size() const noexcept { return size_; }
    explicit operator bool() const noexcept { return bytes_ != nullptr; }
    void swap(CachedBlock& other) noexcept {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
    }

private:
    CachedBlock(unsigned char* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace kq

#endif
