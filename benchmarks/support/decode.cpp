#include "decode.h"

#include "host/filter_entry.h"

namespace kqbench {

int32_t decode_document(HostFile* file, Counts* counts) {
    TwProc* proc = VwAllocProc();
    if (proc == nullptr) return -2;
    TwStream* stream = nullptr;
    VwLocalUp(file, &stream, proc);
    if (stream == nullptr) {
        VwFreeProc(proc);
        return -2;
    }
    if (counts != nullptr) install_counting_routines(proc, counts);
    StreamInfo info{};
    VwStreamOpen(nullptr, nullptr, nullptr, &info, proc);
    // No routine here ever stops a read, so one read runs to the end.
    int32_t result = VwStreamRead(stream, proc);
    HostFile* back = nullptr;
    VwLocalDown(stream, &back);
    VwFreeProc(proc);
    return result;
}

} // namespace kqbench
