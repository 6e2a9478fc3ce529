// Buffered output to a file descriptor, a string or a chunk callback, that
// counts the characters it writes and reports a failed write as an
// OutputError naming the destination.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fd_output.h"
#include "kq/cached_block.h"
#include "kq/support/spill_buffer.h"

namespace kq::convert::detail {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Output kept in a temporary file on the way could not be: an OutputError
// saying what failed.
[[noreturn]] void spill_failed(const kq::support::SpillFailure& failure);

class Writer {
public:
    using Chunk = std::function<bool(std::string_view)>;
    // `name` is what error messages call the destination.
    Writer(int fd, std::string name);
    // Appends to `into`.
    explicit Writer(std::string& into);
    // Hands each flushed chunk to `chunk`; its false is a failed write.
    Writer(Chunk chunk, std::string name);
    ~Writer() = default;
    // A writer holds its buffer: one made on the heap is kept for the next
    // one on the same thread.
    static void* operator new(std::size_t size) {
        if (void* p = kq::take_cached(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, std::size_t size) noexcept { kq::give_cached(p, size); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(std::string_view bytes) {
        write_uncounted(bytes);
        chars_ += count_chars(bytes.data(), bytes.size());
    }
    // Appends bytes whose characters are not counted: for a destination
    // that passes outputs on and never asks for chars().
    void write_uncounted(std::string_view bytes) {
        if (bytes.size() > kRoom - used_) {
            flush_buffer();
            if (bytes.size() > kRoom) return write_all(bytes.data(), bytes.size());
        }
        bytes.copy(buffer_ + used_, bytes.size());
        used_ += bytes.size();
    }
    // Appends one character, the first `size` of the four bytes at `padded`
    // (size <= 4), with one fixed-size copy: the path of single characters.
    // The buffer always has room for four bytes, and is flushed after the
    // copy that leaves it less, so that nothing waits on the flush.
    void write_padded(const char (&padded)[4], std::size_t size) {
        std::size_t used = used_; // a local: the copy could alias a member
        std::memcpy(buffer_ + used, padded, sizeof padded);
        used_ = used += size;
        ++chars_;
        if (used > kRoom) [[unlikely]] flush_buffer();
    }
    // Writes what is buffered; throws OutputError.
    void flush();

    // Unicode characters written so far, buffered ones included: counted as
    // they are written. After a failed write, those that reached the
    // destination.
    uint64_t chars() const noexcept { return chars_; }
    // Bytes written so far, buffered ones included.
    uint64_t position() const noexcept { return flushed_ + used_; }
    const std::string& name() const noexcept { return name_; }

private:
    static constexpr std::size_t kCapacity = 64 * 1024;
    static constexpr std::size_t kRoom = kCapacity - 4; // the most held between calls
    // The UTF-8 bytes that begin a character.
    static uint64_t count_chars(const char* data, std::size_t size) noexcept;
    // Out of line, so that the usual paths stay short.
    void flush_buffer();
    void write_all(const char* data, std::size_t size);
    // A write of `size` bytes at `data` failed after `written` of them:
    // chars() counts those that reached the destination.
    void count_written(const char* data, std::size_t size, std::size_t written) noexcept;

    int fd_ = -1;
    std::optional<FdKind> fdKind_; // found at the first write
    std::string* string_ = nullptr;
    Chunk chunk_;
    std::string name_;
    std::size_t used_ = 0;
    uint64_t flushed_ = 0;
    uint64_t chars_ = 0;
    char buffer_[kCapacity];
};

} // namespace kq::convert::detail
