// Bytes kept for a while: in memory up to a bound, beyond it in an unnamed
// temporary file, so that memory does not grow with what is kept. The
// library keeps a record's content so until its status is known, the
// server a request's body until it is converted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kq::support {

// Why the temporary file failed, for the caller's own message.
struct SpillFailure {
    enum class Step { Create, Write, Read };
    Step step = Step::Create;
    int error = 0;      // its errno
    std::string folder; // where the file was to be made (Create)
};

class SpillBuffer {
public:
    // Up to `memoryBound` bytes stay in memory; the append that would pass
    // it moves everything to the file, where every later append goes.
    explicit SpillBuffer(uint64_t memoryBound) : memoryBound_(memoryBound) {}
    ~SpillBuffer();
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    // Room in memory for this many bytes, when they stay within the bound.
    void reserve(uint64_t bytes);
    // Appends; false when the temporary file cannot be made or written
    // (failure() says why): what is kept is then no longer whole.
    bool append(std::string_view bytes);
    uint64_t size() const noexcept { return size_; }
    const SpillFailure& failure() const noexcept { return failure_; }

    // Everything kept, while nothing is in the file; empty once it is.
    std::string_view memory() const noexcept { return memory_; }
    // The temporary file holding everything kept, or -1 while it is all in
    // memory. Appends write at its offset: read it with pread, or append no
    // more once it is moved (to hand the file on as an input).
    int file() const noexcept { return fd_; }

    // Hands everything kept, in order, to `chunk` (a callable taking a
    // std::string_view); false when the file cannot be read back
    // (failure() says why).
    template <typename Chunk>
    bool read(Chunk&& chunk);

private:
    bool spill();
    bool write_file(std::string_view bytes);
    // Up to size bytes of the file from offset: 0 at its end, -1 on failure.
    int64_t read_file(uint64_t offset, char* into, std::size_t size);

    uint64_t memoryBound_;
    uint64_t size_ = 0;
    std::string memory_;
    int fd_ = -1;
    SpillFailure failure_;
};

template <typename Chunk>
bool SpillBuffer::read(Chunk&& chunk) {
    if (fd_ < 0) {
        if (!memory_.empty()) chunk(std::string_view(memory_));
        return true;
    }
    std::string buffer(64 * 1024, '\0');
    for (uint64_t at = 0;;) {
        const int64_t n = read_file(at, buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        chunk(std::string_view(buffer.data(), std::size_t(n)));
        at += uint64_t(n);
    }
}

} // namespace kq::support
