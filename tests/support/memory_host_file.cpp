/*
 * Implements a host file as callbacks over a byte vector: the constructor puts the functions into
 * base, and each callback casts the pointer it receives back to the surrounding object. Reads
 * advance one shared position, which both seeks set and both tells report. Calls are logged in
 * order while recordCalls is on; the read and seek counters run regardless.
 */
#include "memory_host_file.h"

#include <algorithm>
#include <cstring>

namespace kqtest {

namespace {

// Valid only while base is the first member, so that both objects share one address.
MemoryHostFile* self(HostFile* f) { return reinterpret_cast<MemoryHostFile*>(f); }

void record(MemoryHostFile* m, HostOp op, int64_t arg, int64_t answer, int32_t result) {
    if (m->recordCalls) m->calls.push_back({op, arg, answer, result});
}

int32_t do_read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
    MemoryHostFile* m = self(f);
    ++m->readCalls;
    // The counter is raised first, so at = 1 fails the first call; a failed read leaves pos and
    // *count untouched.
    if (m->readFault.fires(m->readCalls)) {
        record(m, HostOp::Read, size, 0, -1);
        return -1;
    }
    // A seek may have put pos past the end, where the unsigned subtraction would wrap. With 8
    // bytes, pos 6 and size 4, left and n are 2; maxRead 1 cuts n to 1.
    uint64_t left = m->pos < m->data.size() ? m->data.size() - m->pos : 0;
    uint64_t n = std::min<uint64_t>(size, left);
    if (m->maxRead != 0) n = std::min<uint64_t>(n, m->maxRead);
    if (n != 0) std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    *count = static_cast<uint32_t>(n);
    record(m, HostOp::Read, size, static_cast<int64_t>(n), 0);
    return 0;
}

int32_t seek_to(MemoryHostFile* m, HostOp op, int64_t offset) {
    ++m->seekCalls;
    int32_t result = 0;
    // A failed seek is still counted and recorded, but pos stays where it was.
    if (m->seekFault.fires(m->seekCalls) || offset < 0) {
        result = -1;
    } else {
        m->pos = static_cast<uint64_t>(offset);
    }
    record(m, op, offset, 0, result);
    return result;
}

int32_t do_seek(HostFile* f, uint16_t, int64_t offset) { return seek_to(self(f), HostOp::Seek, offset); }
int32_t do_seek64(HostFile* f, uint16_t, int64_t offset) {
    return seek_to(self(f), HostOp::Seek64, offset);
}

int32_t do_tell(HostFile* f, uint32_t* pos) {
    MemoryHostFile* m = self(f);
    // Stores only the low 32 bits, while the record keeps the full position.
    if (!m->tellStoresNothing) *pos = static_cast<uint32_t>(m->pos);
    record(m, HostOp::Tell, 0, m->tellStoresNothing ? -1 : static_cast<int64_t>(m->pos), 0);
    return 0;
}

int32_t do_tell64(HostFile* f, uint64_t* pos) {
    MemoryHostFile* m = self(f);
    if (!m->tellStoresNothing) *pos = m->pos;
    record(m, HostOp::Tell64, 0, m->tellStoresNothing ? -1 : static_cast<int64_t>(m->pos), 0);
    return 0;
}

int32_t do_get_info(HostFile* f, uint32_t code, void*) {
    MemoryHostFile* m = self(f);
    int32_t answer = code == HOSTFILE_INFO_NO_64BIT ? m->getInfoAnswer : -1;
    record(m, HostOp::GetInfo, code, answer, answer);
    return answer;
}

} // namespace

MemoryHostFile::MemoryHostFile(std::vector<uint8_t> bytes) : base{}, data(std::move(bytes)) {
    base.read = do_read;
    base.seek = do_seek;
    base.tell = do_tell;
    base.getInfo = do_get_info;
    set_has64(true);
}

MemoryHostFile::MemoryHostFile(const std::string& bytes)
    : MemoryHostFile(std::vector<uint8_t>(bytes.begin(), bytes.end())) {}

void MemoryHostFile::set_has64(bool present) {
    base.seek64 = present ? do_seek64 : nullptr;
    base.tell64 = present ? do_tell64 : nullptr;
}

uint64_t MemoryHostFile::count(HostOp op) const {
    return static_cast<uint64_t>(
        std::count_if(calls.begin(), calls.end(), [op](const HostCall& c) { return c.op == op; }));
}

void MemoryHostFile::clear_calls() { calls.clear(); }

std::string to_string(const HostCall& c) {
    // Indexed by the enumerator's value, so the order must match HostOp.
    static const char* const names[] = {"Read", "Seek", "Tell", "GetInfo", "Seek64", "Tell64"};
    return std::string(names[static_cast<int>(c.op)]) + "(" + std::to_string(c.arg) + ")->"
         + std::to_string(c.answer) + "/" + std::to_string(c.result);
}

} // namespace kqtest
