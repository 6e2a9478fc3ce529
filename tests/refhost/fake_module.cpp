// A stand-in filter module that records every entry point called on it, in
// order, so that the tests can check how the reference host drives a
// document. FAKE_EMPTY_SEEK builds a variant whose routine table leaves
// VwStreamSeek out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/filter_entry.h"

namespace {

// Routines append their name, and in places an argument or a null check, to one string, which
// fake_take_calls hands out and empties. VwGetRtns gives the host the routine addresses, and the
// host's later calls come through that table. The first byte of the 16-byte save area is a marker:
// a read leaves 7, a tell leaves 42, and a seek prints what it finds, which shows whether saved
// state was put back. The string has no lock, so calls have to come from one thread at a time.
std::string calls;

void note(const std::string& call) { calls += call + "\n"; }

struct FakeProc {
    unsigned char save[16];
};

int32_t stream_open(void*, void*, void*, StreamInfo* info, TwProc*) {
    note("VwStreamOpen");
    info->formatId = 120;
    return 0;
}
int32_t stream_section(void*, TwProc*) { return note("VwStreamSection"), 0; }
int32_t stream_read(TwStream*, TwProc* proc) {
    note("VwStreamRead");
    reinterpret_cast<FakeProc*>(proc)->save[0] = 7;
    // The module test expects this -1 to reach its caller as ReadEnd::InputEnd.
    return -1;
}
int32_t stream_tell(TwStream*, TwProc* proc) {
    note("VwStreamTell");
    reinterpret_cast<FakeProc*>(proc)->save[0] = 42;
    return 0;
}
int32_t stream_seek(TwStream*, TwProc* proc) {
    note("VwStreamSeek " + std::to_string(reinterpret_cast<FakeProc*>(proc)->save[0]));
    return 0;
}
int32_t get_info(void* out, uint16_t type) {
    note("VwGetInfo " + std::to_string(type));
    // Only type 2 is answered, with the save size 16 as two bytes; other types leave out
    // untouched.
    if (type != 2) return 0;
    uint16_t size = sizeof(FakeProc::save);
    std::memcpy(out, &size, sizeof size);
    return 1;
}
void get_data(void*, void*) { note("VwGetData"); }
void set_data(void*, void*) { note("VwSetData"); }
// The stream handle is the HostFile pointer itself, cast, and local_down casts it back, so there
// is nothing to free.
void local_up(HostFile* file, TwStream** out, TwProc*) {
    note(file != nullptr && file->read != nullptr ? "VwLocalUp" : "VwLocalUp without a file");
    *out = reinterpret_cast<TwStream*>(file);
}
void local_down(TwStream* stream, HostFile** out) {
    note("VwLocalDown");
    *out = reinterpret_cast<HostFile*>(stream);
}
TwProc* alloc_proc() {
    note("VwAllocProc");
    return static_cast<TwProc*>(std::calloc(1, sizeof(FakeProc)));
}
void free_proc(TwProc* proc) {
    note("VwFreeProc");
    std::free(proc);
}
void set_user(void* user1, void* user2, TwProc*) {
    note(user1 != nullptr && user2 != nullptr ? "VwSetUser" : "VwSetUser with null values");
}
void set_so_rtn(uint16_t id, void* routine, TwProc*) {
    note("VwSetSoRtn " + std::to_string(id) + (routine != nullptr ? "" : " null"));
}

template <typename Fn>
void* address(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void VwGetRtns(void** table, uint16_t version) {
    note("VwGetRtns " + std::to_string(version));
    // Position is the index the host looks up: stream_seek, the fifth, is entry 4.
    void* entries[VW_RTNS_MIN_ENTRIES] = {
        address(stream_open), address(stream_section), address(stream_read),
        address(stream_tell), address(stream_seek),    address(get_info),
        address(get_data),    address(set_data),       address(local_up),
        address(local_down),  address(alloc_proc),     address(free_proc),
        address(set_user),    address(set_so_rtn),
    };
#ifdef FAKE_EMPTY_SEEK
    entries[VW_RTN_STREAM_SEEK] = nullptr;
#endif
    std::memcpy(table, entries, sizeof entries);
}

// The calls so far, one a line; clears the record.
__attribute__((visibility("default"))) const char* fake_take_calls() {
    // The static copy keeps the returned pointer valid after the record is cleared, until the next
    // call.
    static std::string taken;
    taken = calls;
    calls.clear();
    return taken.c_str();
}

} // extern "C"
