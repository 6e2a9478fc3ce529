// A HostFile over bytes in memory that counts every call the module makes.
//
// Besides the counts it notes the seeks a host need never have seen: a seek
// whose target lies inside the bytes of the last Read, with no other seek
// in between, is one the module could have served from its own buffer. And
// it works out the fewest Reads that could have delivered the same bytes:
// for each run of reading between two seeks, the run's bytes over the
// largest size asked of one Read, rounded up.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_file.h"

namespace kqbench {

struct HostCallCounts {
    uint64_t reads = 0;
    uint64_t dataReads = 0;    // Reads that delivered at least one byte
    uint64_t fewestReads = 0;  // see above
    uint64_t seeks = 0;    // Seek and Seek64
    uint64_t tells = 0;    // Tell and Tell64
    uint64_t getInfos = 0;
    uint64_t bytesDelivered = 0;
    uint32_t largestRead = 0;    // the most bytes one Read asked for: the module's buffer size
    uint64_t seeksIntoLastRead = 0;
};

class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes);
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    HostFile* file() { return &base_; }
    HostCallCounts counts() const;
    // Back to offset 0 with the counts cleared, for the next document.
    void rewind();

private:
    static int32_t read(HostFile* f, void* buf, uint32_t size, uint32_t* count);
    static int32_t seek(HostFile* f, uint16_t origin, int64_t offset);
    static int32_t tell(HostFile* f, uint32_t* pos);
    static int32_t get_info(HostFile* f, uint32_t code, void* arg);
    static int32_t seek64(HostFile* f, uint16_t origin, int64_t offset);
    static int32_t tell64(HostFile* f, uint64_t* pos);
    static MemoryFile& self(HostFile* f) { return *reinterpret_cast<MemoryFile*>(f); }
    void moved_to(int64_t offset);

    HostFile base_; // first: the module sees only this
    std::string_view bytes_;
    uint64_t pos_ = 0;
    uint64_t lastReadStart_ = 0;
    uint64_t lastReadEnd_ = 0; // empty range after a seek
    uint64_t runBytes_ = 0;    // delivered since the last seek
    HostCallCounts counts_;
};

} // namespace kqbench
