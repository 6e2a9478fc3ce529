/*
 * Keeps appended bytes in memory_ until an append would pass the bound, then moves them to an
 * unnamed file through spill(). fd_ tells which of the two takes the next bytes, and a failed step
 * leaves its cause in failure_.
 */
#include "kq/support/spill_buffer.h"

#include <unistd.h>

#include <cerrno>

#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace kq::support {

SpillBuffer::~SpillBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void SpillBuffer::reserve(uint64_t bytes) {
    if (fd_ < 0 && bytes <= memoryBound_) memory_.reserve(std::size_t(bytes));
}

bool SpillBuffer::append(std::string_view bytes) {
    // With a bound of 10 and 6 bytes held, 4 more stay in memory; 5 more send the 6 to the file
    // first and then follow them.
    if (fd_ < 0 && memory_.size() + bytes.size() > memoryBound_ && !spill()) return false;
    if (fd_ < 0) {
        memory_.append(bytes);
    } else if (!write_file(bytes)) {
        return false;
    }
    size_ += bytes.size();
    return true;
}

// What memory holds goes to the new file, and memory is given back.
bool SpillBuffer::spill() {
    const std::string dir = temp_dir();
    const int fd = unnamed_temp_file(dir);
    if (fd < 0) {
        failure_ = {SpillFailure::Step::Create, errno, dir};
        return false;
    }
    fd_ = fd;
    if (!write_file(memory_)) return false;
    // Swapping with an empty string gives up the allocation, which clear() need not do.
    std::string().swap(memory_);
    return true;
}

bool SpillBuffer::write_file(std::string_view bytes) {
    if (const int err = write_all(fd_, bytes)) {
        failure_ = {SpillFailure::Step::Write, err, {}};
        return false;
    }
    return true;
}

int64_t SpillBuffer::read_file(uint64_t offset, char* into, std::size_t size) {
    for (;;) {
        // pread() does not move the file's offset, so later appends still write at the end.
        const ssize_t n = ::pread(fd_, into, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure_ = {SpillFailure::Step::Read, errno, {}};
        return n;
    }
}

} // namespace kq::support
