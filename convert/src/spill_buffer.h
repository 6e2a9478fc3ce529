// Bytes kept for a moment: in memory up to a bound, beyond it in an unnamed
// temporary file, so that memory does not grow with what is kept.
#pragma once

#include <string>
#include <string_view>

namespace kq::convert::detail {

class SpillBuffer {
public:
    static constexpr std::size_t kMemoryBytes = 1024 * 1024;

    SpillBuffer() = default;
    ~SpillBuffer();
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    // Throws OutputError when the temporary file cannot be made or written.
    void append(std::string_view bytes);
    // Hands everything kept, in order, to `chunk` (a callable taking a
    // std::string_view). Throws OutputError when the file cannot be read.
    template <typename Chunk>
    void read(Chunk&& chunk) const;

private:
    void spill();
    // Up to size bytes of the file from offset; 0 at its end.
    std::size_t read_file(std::size_t offset, char* into, std::size_t size) const;

    std::string memory_;
    int fd_ = -1;
};

template <typename Chunk>
void SpillBuffer::read(Chunk&& chunk) const {
    if (fd_ < 0) {
        if (!memory_.empty()) chunk(std::string_view(memory_));
        return;
    }
    std::string buffer(64 * 1024, '\0');
    for (std::size_t at = 0;;) {
        std::size_t n = read_file(at, buffer.data(), buffer.size());
        if (n == 0) break;
        chunk(std::string_view(buffer.data(), n));
        at += n;
    }
    if (!memory_.empty()) chunk(std::string_view(memory_));
}

} // namespace kq::convert::detail
