/*
 * Stands between the module and the in-memory file. The module calls through the function pointers
 * in base; each function casts that pointer back to its WatchedFile and forwards to the inner
 * file. Read and both seeks then update nothingBuffered and have the log check the work done so
 * far, while the other operations pass straight through.
 */
#include "watched_file.h"

namespace kqrobust {

namespace {

// The cast holds only while base is the first member of WatchedFile.
WatchedFile* self(HostFile* f) { return reinterpret_cast<WatchedFile*>(f); }
HostFile* inner(HostFile* f) { return self(f)->inner->file(); }

int32_t watched_read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
    HostFile* i = inner(f);
    int32_t r = i->read(i, buf, size, count);
    // Taken from the true count, before the claim is raised; after a failed read the count is not
    // looked at.
    self(f)->nothingBuffered = r != 0 || *count == 0;
    // Only a full delivery claims more, so that every byte the module may
    // take is one the host wrote: the claim beyond the buffer must be ignored.
    if (r == 0 && *count == size && self(f)->overclaim) *count = size + 1;
    self(f)->log->check_work();
    return r;
}
int32_t watched_seek(HostFile* f, uint16_t origin, int64_t offset) {
    HostFile* i = inner(f);
    int32_t r = i->seek(i, origin, offset);
    self(f)->nothingBuffered = true;
    self(f)->log->check_work();
    return r;
}
int32_t watched_seek64(HostFile* f, uint16_t origin, int64_t offset) {
    HostFile* i = inner(f);
    int32_t r = i->seek64(i, origin, offset);
    self(f)->nothingBuffered = true;
    self(f)->log->check_work();
    return r;
}
int32_t watched_tell(HostFile* f, uint32_t* pos) {
    HostFile* i = inner(f);
    return i->tell(i, pos);
}
int32_t watched_tell64(HostFile* f, uint64_t* pos) {
    HostFile* i = inner(f);
    return i->tell64(i, pos);
}
int32_t watched_get_info(HostFile* f, uint32_t code, void* arg) {
    HostFile* i = inner(f);
    return i->getInfo(i, code, arg);
}

} // namespace

WatchedFile::WatchedFile(kqtest::MemoryHostFile& file, CallLog& callLog, bool has64,
                         bool readOverclaims)
    : base{}, inner(&file), log(&callLog), overclaim(readOverclaims) {
    base.read = watched_read;
    base.seek = watched_seek;
    base.tell = watched_tell;
    base.getInfo = watched_get_info;
    // Null entries tell the module that 64-bit positioning is not offered.
    base.seek64 = has64 ? watched_seek64 : nullptr;
    base.tell64 = has64 ? watched_tell64 : nullptr;
}

} // namespace kqrobust
