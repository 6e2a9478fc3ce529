/*
 * Serves HostFile calls from a descriptor with positioned reads, keeping the position in the
 * object, so the descriptor's own offset is neither used nor moved.
 */
#include "fd_file.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace kqbench {

FdFile::FdFile(int fd) : base_{}, fd_(fd) {
    // self() casts the HostFile pointer straight to FdFile, which works only with base_ at offset
    // 0.
    static_assert(offsetof(FdFile, base_) == 0, "the HostFile comes first");
    base_.read = read;
    base_.seek = seek;
    base_.tell = tell;
    base_.getInfo = get_info;
    base_.seek64 = seek;
    base_.tell64 = tell64;
}

int32_t FdFile::read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
    FdFile& h = self(f);
    ssize_t n;
    // Retries when a signal interrupts the read. At end of file pread returns 0, which is reported
    // as success with a count of 0.
    do n = ::pread(h.fd_, buf, size, h.pos_);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    h.pos_ += n;
    *count = static_cast<uint32_t>(n);
    return 0;
}

int32_t FdFile::seek(HostFile* f, uint16_t, int64_t offset) {
    self(f).pos_ = offset;
    return 0;
}

int32_t FdFile::tell(HostFile* f, uint32_t* pos) {
    *pos = static_cast<uint32_t>(self(f).pos_);
    return 0;
}

int32_t FdFile::tell64(HostFile* f, uint64_t* pos) {
    *pos = static_cast<uint64_t>(self(f).pos_);
    return 0;
}

int32_t FdFile::get_info(HostFile*, uint32_t, void*) { return 0; }

} // namespace kqbench
