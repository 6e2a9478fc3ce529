/*
 * Serves a document held in memory through the HostFile callbacks and keeps the call statistics as
 * it goes. The static callbacks reach their object through the HostFile pointer they are given.
 * Reads extend the current run and remember the range just delivered; a seek closes the run and
 * forgets that range.
 */
#include "memory_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kqbench {

MemoryFile::MemoryFile(std::string_view bytes) : base_{}, bytes_(bytes) {
    // self() casts a HostFile pointer straight to MemoryFile, which holds only while base_ sits at
    // offset 0.
    static_assert(offsetof(MemoryFile, base_) == 0, "the HostFile comes first");
    base_.read = read;
    base_.seek = seek;
    base_.tell = tell;
    base_.getInfo = get_info;
    base_.seek64 = seek64;
    base_.tell64 = tell64;
}

void MemoryFile::rewind() {
    pos_ = 0;
    lastReadStart_ = lastReadEnd_ = 0;
    runBytes_ = 0;
    counts_ = {};
}

namespace {

// Rounds up: 10000 bytes with a 4096-byte buffer give 14095 / 4096 = 3. With no size asked for
// yet, 0 avoids a division by zero.
uint64_t reads_for(uint64_t bytes, uint32_t bufferSize) {
    return bufferSize == 0 ? 0 : (bytes + bufferSize - 1) / bufferSize;
}

} // namespace

HostCallCounts MemoryFile::counts() const {
    // The open run is added to a copy, so a second call does not count it twice.
    HostCallCounts c = counts_;
    c.fewestReads += reads_for(runBytes_, c.largestRead);
    return c;
}

int32_t MemoryFile::read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
    MemoryFile& m = self(f);
    // At or past the end this is 0, and the read succeeds with a count of 0.
    const uint64_t left = m.pos_ < m.bytes_.size() ? m.bytes_.size() - m.pos_ : 0;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    std::memcpy(buf, m.bytes_.data() + m.pos_, n);
    m.lastReadStart_ = m.pos_;
    m.pos_ += n;
    m.lastReadEnd_ = m.pos_;
    *count = n;
    ++m.counts_.reads;
    m.counts_.bytesDelivered += n;
    m.runBytes_ += n;
    if (n > 0) ++m.counts_.dataReads;
    m.counts_.largestRead = std::max(m.counts_.largestRead, size);
    return 0;
}

void MemoryFile::moved_to(int64_t offset) {
    const auto target = static_cast<uint64_t>(offset);
    // Tested before the range is cleared below. The end is exclusive: a seek to exactly where the
    // last read stopped does not count.
    if (target >= lastReadStart_ && target < lastReadEnd_) ++counts_.seeksIntoLastRead;
    lastReadStart_ = lastReadEnd_ = 0;
    counts_.fewestReads += reads_for(runBytes_, counts_.largestRead);
    runBytes_ = 0;
    pos_ = target;
    ++counts_.seeks;
}

int32_t MemoryFile::seek(HostFile* f, uint16_t, int64_t offset) {
    self(f).moved_to(offset);
    return 0;
}

int32_t MemoryFile::seek64(HostFile* f, uint16_t, int64_t offset) {
    self(f).moved_to(offset);
    return 0;
}

int32_t MemoryFile::tell(HostFile* f, uint32_t* pos) {
    MemoryFile& m = self(f);
    *pos = static_cast<uint32_t>(m.pos_);
    ++m.counts_.tells;
    return 0;
}

int32_t MemoryFile::tell64(HostFile* f, uint64_t* pos) {
    MemoryFile& m = self(f);
    *pos = m.pos_;
    ++m.counts_.tells;
    return 0;
}

int32_t MemoryFile::get_info(HostFile* f, uint32_t, void*) {
    ++self(f).counts_.getInfos;
    return 0; // the 64-bit entries may be used
}

} // namespace kqbench
