#include "spill_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "writer.h"

namespace kq::convert::detail {

namespace {

[[noreturn]] void fail(const char* what, int err) {
    throw OutputError(std::string("a temporary file: ") + what + ": " + std::strerror(err));
}

int unnamed_temp_file() {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(("cannot create in " + dir).c_str(), errno);
    std::string pattern = dir + "/kq-convert-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(("cannot create in " + dir).c_str(), errno);
    ::unlink(pattern.c_str());
    return fd;
}

} // namespace

SpillBuffer::~SpillBuffer() {
    if (fd_ >= 0) ::close(fd_);
}

void SpillBuffer::append(std::string_view bytes) {
    if (memory_.size() + bytes.size() > kMemoryBytes) spill();
    memory_.append(bytes);
    if (memory_.size() > kMemoryBytes) spill();
}

// The memory part goes to the end of the file.
void SpillBuffer::spill() {
    if (fd_ < 0) fd_ = unnamed_temp_file();
    for (std::size_t done = 0; done < memory_.size();) {
        ssize_t n = ::write(fd_, memory_.data() + done, memory_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write", n < 0 ? errno : EIO);
        done += std::size_t(n);
    }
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
