// A HostFile over bytes in memory that records every call the module makes
// and can misbehave on demand: short reads, 32-bit only positioning, a
// failing Read or Seek at a chosen call, a Tell that stores nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_file.h"

namespace kqtest {

enum class HostOp { Read, Seek, Tell, GetInfo, Seek64, Tell64 };

struct HostCall {
    HostOp op;
    int64_t arg;     // Read: size asked; Seek/Seek64: offset; others 0
    int64_t answer;  // Read: bytes delivered; Tell/Tell64: position stored; GetInfo: result
    int32_t result;  // the operation's return value
    bool operator==(const HostCall&) const = default;
};

std::string to_string(const HostCall& call);

// Fails the n-th call (1-based) of one operation, once or from then on.
struct HostFault {
    uint64_t at = 0;        // 0: never
    bool persistent = false;
    bool fires(uint64_t callNumber) const {
        return at != 0 && (persistent ? callNumber >= at : callNumber == at);
    }
};

struct MemoryHostFile {
    HostFile base; // first: the module sees only this

    std::vector<uint8_t> data;
    uint64_t pos = 0;

    uint32_t maxRead = 0;        // most bytes one Read delivers; 0: as many as asked
    int32_t getInfoAnswer = 0;   // 0 lets the module use the 64-bit entries
    bool tellStoresNothing = false;
    HostFault readFault;
    HostFault seekFault;         // Seek and Seek64 counted together

    std::vector<HostCall> calls;
    uint64_t readCalls = 0;
    uint64_t seekCalls = 0;
    bool recordCalls = true;     // off for long documents

    explicit MemoryHostFile(std::vector<uint8_t> bytes = {});
    explicit MemoryHostFile(const std::string& bytes);
    MemoryHostFile(const MemoryHostFile&) = delete;
    MemoryHostFile& operator=(const MemoryHostFile&) = delete;

    HostFile* file() { return &base; }
    void set_has64(bool present);
    uint64_t count(HostOp op) const;
    void clear_calls();
};

} // namespace kqtest
