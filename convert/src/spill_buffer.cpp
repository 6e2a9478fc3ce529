/*
 * Collects bytes in memory and moves them to a file when they would pass the bound, so the file
 * holds the older bytes and memory the newest.
 */
#include "spill_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "temp_file.h"
#include "fd_write.h"
#include "writer.h"

namespace kq::convert::detail {

namespace {

[[noreturn]] void fail(const char* what, int err) {
    throw OutputError(std::string("a temporary file: ") + what + ": " + std::strerror(err));
}

} // namespace

SpillBuffer::~SpillBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void SpillBuffer::append(std::string_view bytes) {
    // With 1,000,000 bytes held, 100,000 more would pass 1,048,576, so the held ones go to the
    // file and only the new ones stay in memory.
    if (memory_.size() + bytes.size() > kMemoryBytes) spill();
    memory_.append(bytes);
    // Still true only for a piece that is larger than the bound by itself.
    if (memory_.size() > kMemoryBytes) spill();
}

// The memory part goes to the end of the file.
void SpillBuffer::spill() {
    if (fd_ < 0) {
        const std::string dir = temp_dir();
        fd_ = unnamed_temp_file(dir);
        if (fd_ < 0) fail(("cannot create in " + dir).c_str(), errno);
    }
    if (const int err = write_fully(fd_, memory_)) fail("cannot write", err);
    memory_.clear();
}

std::size_t SpillBuffer::read_file(std::size_t offset, char* into, std::size_t size) const {
    for (;;) {
        ssize_t n = ::pread(fd_, into, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read back", errno);
        return std::size_t(n);
    }
}

} // namespace kq::convert::detail
