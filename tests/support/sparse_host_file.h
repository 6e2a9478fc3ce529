// A HostFile over a file larger than memory: zeros everywhere except the
// byte strings placed at chosen offsets. For documents of 4 GiB and more.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "host/host_file.h"

namespace kqtest {

struct SparseHostFile {
    HostFile base; // first: the module sees only this
    uint64_t size = 0;
    std::map<uint64_t, std::string> pieces; // offset -> bytes
    uint64_t pos = 0;
    uint64_t reads = 0;
    uint64_t furthestDelivered = 0; // one past the last byte any Read delivered

    explicit SparseHostFile(uint64_t fileSize) : base{}, size(fileSize) {
        base.read = [](HostFile* f, void* buf, uint32_t n, uint32_t* count) -> int32_t {
            return self(f).read(static_cast<uint8_t*>(buf), n, count);
        };
        base.seek = [](HostFile* f, uint16_t, int64_t offset) -> int32_t {
            self(f).pos = static_cast<uint64_t>(offset);
            return 0;
        };
        base.tell = [](HostFile* f, uint32_t* at) -> int32_t {
            *at = static_cast<uint32_t>(self(f).pos);
            return 0;
        };
        base.getInfo = [](HostFile*, uint32_t, void*) -> int32_t { return 0; };
        base.seek64 = base.seek;
        base.tell64 = [](HostFile* f, uint64_t* at) -> int32_t {
            *at = self(f).pos;
            return 0;
        };
    }
    SparseHostFile(const SparseHostFile&) = delete;
    SparseHostFile& operator=(const SparseHostFile&) = delete;

    HostFile* file() { return &base; }

private:
    static SparseHostFile& self(HostFile* f) { return *reinterpret_cast<SparseHostFile*>(f); }

    int32_t read(uint8_t* buf, uint32_t n, uint32_t* count) {
        ++reads;
        const uint64_t from = pos;
        const uint64_t to = std::min<uint64_t>(size, from + n);
        const uint64_t got = to > from ? to - from : 0;
        std::memset(buf, 0, got);
        for (const auto& [at, bytes] : pieces) {
            const uint64_t lo = std::max(at, from);
            const uint64_t hi = std::min<uint64_t>(at + bytes.size(), to);
            if (lo < hi) std::memcpy(buf + (lo - from), bytes.data() + (lo - at), hi - lo);
        }
        pos += got;
        furthestDelivered = std::max(furthestDelivered, pos);
        *count = static_cast<uint32_t>(got);
        return 0;
    }
};

} // namespace kqtest
