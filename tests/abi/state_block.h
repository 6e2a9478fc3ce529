// The stream state block as VwGetData hands it to a host: seven fields of
// widths 4, 4, 8, 8, 8, 8 and 4 bytes, 44 bytes in all.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "tw_module.h"

namespace kqtest {

// Gives tests named access to the state block, which the module hands over as 44 packed bytes. The
// bytes come from getData, and decode_block and encode_block are inverses that copy field by field
// at fixed offsets. The struct can't be copied whole: with 8-byte pointers its alignment normally
// pads it to 48 bytes.
struct StateBlock {
    int32_t count;
    uint32_t filled;
    int64_t bufPos;
    const uint8_t* cur;
    HostFile* hostFile;
    const uint8_t* buffer;
    uint32_t bufSize;
};

using BlockBytes = std::array<uint8_t, 44>;

inline BlockBytes block_bytes(TwStream* stream) {
    BlockBytes b{};
    TwModule::get().getData(b.data(), stream);
    return b;
}

// The pointers come out as plain addresses, so the result owns nothing they point to.
inline StateBlock decode_block(const BlockBytes& b) {
    StateBlock s{};
    std::memcpy(&s.count, b.data() + 0, 4);
    std::memcpy(&s.filled, b.data() + 4, 4);
    std::memcpy(&s.bufPos, b.data() + 8, 8);
    std::memcpy(&s.cur, b.data() + 16, 8);
    std::memcpy(&s.hostFile, b.data() + 24, 8);
    std::memcpy(&s.buffer, b.data() + 32, 8);
    std::memcpy(&s.bufSize, b.data() + 40, 4);
    return s;
}

inline BlockBytes encode_block(const StateBlock& s) {
    BlockBytes b{};
    std::memcpy(b.data() + 0, &s.count, 4);
    std::memcpy(b.data() + 4, &s.filled, 4);
    std::memcpy(b.data() + 8, &s.bufPos, 8);
    std::memcpy(b.data() + 16, &s.cur, 8);
    std::memcpy(b.data() + 24, &s.hostFile, 8);
    std::memcpy(b.data() + 32, &s.buffer, 8);
    std::memcpy(b.data() + 40, &s.bufSize, 4);
    return b;
}

inline StateBlock block_of(TwStream* stream) { return decode_block(block_bytes(stream)); }

// savedPos, the first field of TwSave.
inline int32_t saved_pos(const TwProc* proc) {
    // Copying the bytes needs no knowledge of the record's layout beyond its start.
    int32_t v;
    std::memcpy(&v, proc, sizeof v);
    return v;
}

} // namespace kqtest
