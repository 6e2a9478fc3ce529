#include "writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kq::convert::detail {

Writer::Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

Writer::Writer(std::string& into) : string_(&into), name_("the output buffer") {}

Writer::Writer(Chunk chunk, std::string name) : chunk_(std::move(chunk)), name_(std::move(name)) {}

void Writer::flush() { flush_buffer(); }

uint64_t Writer::count_chars(const char* data, std::size_t size) noexcept {
    uint64_t n = 0;
    for (std::size_t i = 0; i < size; ++i) n += (static_cast<unsigned char>(data[i]) & 0xC0) != 0x80;
    return n;
}

void Writer::flush_buffer() {
    chars_ += count_chars(buffer_, used_);
    write_all(buffer_, used_);
    used_ = 0;
}

void Writer::flush_then_write(std::string_view bytes) {
    flush_buffer();
    write(bytes);
}

void Writer::write_through(std::string_view bytes) {
    chars_ += count_chars(bytes.data(), bytes.size());
    write_all(bytes.data(), bytes.size());
}

void Writer::write_all(const char* data, std::size_t size) {
    if (size == 0) return;
    if (string_ != nullptr) {
        string_->append(data, size);
    } else if (chunk_) {
        if (!chunk_(std::string_view(data, size))) throw OutputError(name_ + ": the receiver stopped the output");
    } else {
        write_fd(data, size);
    }
}

void Writer::write_fd(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw OutputError(name_ + ": cannot write: " + std::strerror(n < 0 ? errno : EIO));
        data += n;
        size -= std::size_t(n);
    }
}

} // namespace kq::convert::detail
