/*
 * Collects small writes in a 256 KiB buffer and passes them to the descriptor when the next piece
 * would not fit. The destructor does not flush, so the owner must call flush() at the end or lose
 * the tail.
 */
#include "twgen/byte_sink.h"

#include <cstring>
#include <stdexcept>

#include "kq/support/write_all.h"

namespace twgen {

namespace {

constexpr size_t kBufferSize = 256 * 1024;

void write_all(int fd, const std::string& name, const char* p, size_t n) {
    if (const int err = kq::support::write_all(fd, std::string_view(p, n)))
        throw std::runtime_error(name + ": " + std::strerror(err));
}

} // namespace

FdSink::FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(kBufferSize) {}

void FdSink::write(std::string_view bytes) {
    if (used_ + bytes.size() > buffer_.size()) flush();
    // A piece this large finds the buffer either empty or just flushed, so writing it directly
    // keeps the byte order.
    if (bytes.size() >= buffer_.size()) {
        write_all(fd_, name_, bytes.data(), bytes.size());
        return;
    }
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void FdSink::flush() {
    write_all(fd_, name_, buffer_.data(), used_);
    used_ = 0;
}

} // namespace twgen
