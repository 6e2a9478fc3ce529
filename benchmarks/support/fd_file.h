// A HostFile over an open file descriptor, for documents too large to hold
// in memory. Reads go straight into the module's buffer.
#pragma once

#include <cstdint>

#include "host/host_file.h"

namespace kqbench {

class FdFile {
public:
    explicit FdFile(int fd);
    FdFile(const FdFile&) = delete;
    FdFile& operator=(const FdFile&) = delete;
    HostFile* file() { return &base_; }

private:
    static int32_t read(HostFile* f, void* buf, uint32_t size, uint32_t* count);
    static int32_t seek(HostFile* f, uint16_t origin, int64_t offset);
    static int32_t tell(HostFile* f, uint32_t* pos);
    static int32_t get_info(HostFile* f, uint32_t code, void* arg);
    static int32_t tell64(HostFile* f, uint64_t* pos);
    static FdFile& self(HostFile* f) { return *reinterpret_cast<FdFile*>(f); }

    HostFile base_; // first: the module sees only this
    int fd_;
    int64_t pos_ = 0;
};

} // namespace kqbench
