#include "writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd_write.h"

namespace kq::convert::detail {

Writer::Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

Writer::Writer(std::string& into) : string_(&into), name_("the output buffer") {}

Writer::Writer(Chunk chunk, std::string name) : chunk_(std::move(chunk)), name_(std::move(name)) {}

void Writer::flush() { flush_buffer(); }

uint64_t Writer::count_chars(const char* data, std::size_t size) noexcept {
    // Eight bytes at a time: a continuation byte is 10xxxxxx, so its top
    // bit is set and the one below it clear.
    constexpr uint64_t kTopBits = 0x8080808080808080u, kOnes = 0x0101010101010101u;
    uint64_t continuations = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, sizeof w);
        const uint64_t marks = (w & ~(w << 1) & kTopBits) >> 7; // 1 in each continuation byte
        continuations += (marks * kOnes) >> 56;
    }
    for (; i < size; ++i) continuations += (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80;
    return size - continuations;
}

void Writer::flush_buffer() {
    write_all(buffer_, used_);
    used_ = 0;
}

void Writer::write_all(const char* data, std::size_t size) {
    if (size == 0) return;
    flushed_ += size;
    if (string_ != nullptr) {
        string_->append(data, size);
    } else if (chunk_) {
        if (!chunk_(std::string_view(data, size))) throw OutputError(name_ + ": the receiver stopped the output");
    } else {
        write_fd(data, size);
    }
}

void Writer::write_fd(const char* data, std::size_t size) {
    if (const int err = write_fully(fd_, std::string_view(data, size)))
        throw OutputError(name_ + ": cannot write: " + std::strerror(err));
}

} // namespace kq::convert::detail
