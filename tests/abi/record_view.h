// The per-document record as a host can see it: a block of the size the
// module asked the memory service for, TwSave (1096 bytes) first. Where the
// module keeps each routine entry is found by watching VwSetSoRtn.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "memory_service.h"
#include "tw_module.h"

namespace kqtest {

using Bytes = std::vector<uint8_t>;

inline Bytes snapshot(const TwProc* proc, size_t size) {
    auto* p = reinterpret_cast<const uint8_t*>(proc);
    return Bytes(p, p + size);
}

inline void* word_at(const Bytes& b, size_t offset) {
    void* w;
    std::memcpy(&w, b.data() + offset, sizeof w);
    return w;
}

// Offsets of the bytes that differ.
inline std::vector<size_t> changed(const Bytes& before, const Bytes& after) {
    std::vector<size_t> out;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) out.push_back(i);
    return out;
}

// The routine ids that have an entry: 1..118 and 121..148.
inline std::vector<uint16_t> routine_ids() {
    std::vector<uint16_t> ids;
    for (uint16_t id = 1; id <= 148; ++id)
        if (id < 119 || id > 120) ids.push_back(id);
    return ids;
}

inline void* marker_routine(uint16_t id) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x7E5700000000u) + id * 16u);
}

// For every routine id, the offset of the pointer-sized word that
// VwSetSoRtn writes; empty when a call changed anything but one such word.
inline std::map<uint16_t, size_t> routine_entry_offsets(const TwModule& m, TwProc* proc, size_t size) {
    std::map<uint16_t, size_t> offsets;
    for (uint16_t id : routine_ids()) {
        Bytes before = snapshot(proc, size);
        m.setSoRtn(id, marker_routine(id), proc);
        Bytes after = snapshot(proc, size);
        std::vector<size_t> diff = changed(before, after);
        if (diff.empty()) return {};
        size_t first = diff.front() - diff.front() % sizeof(void*);
        if (diff.back() >= first + sizeof(void*) || word_at(after, first) != marker_routine(id)) return {};
        offsets[id] = first;
    }
    return offsets;
}

} // namespace kqtest
