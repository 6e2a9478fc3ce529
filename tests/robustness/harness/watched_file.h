// The host file the module is given: it forwards every operation to a
// MemoryHostFile and has the log check the work bound after each Read and
// Seek, as they happen. It can also make each full Read claim one byte more
// than was asked for, as a faulty host might.
#pragma once

#include "call_log.h"
#include "memory_host_file.h"

namespace kqrobust {

struct WatchedFile {
    HostFile base; // first: the module sees only this
    kqtest::MemoryHostFile* inner;
    CallLog* log;
    bool overclaim;
    // Whether the last host call left the module nothing buffered: a Read that
    // failed or delivered nothing, or a Seek (which the module makes only
    // with an empty buffer or one it gives up).
    bool nothingBuffered = true;

    // has64: whether to offer Seek64/Tell64 (the inner file's must be there too).
    WatchedFile(kqtest::MemoryHostFile& file, CallLog& callLog, bool has64, bool readOverclaims);
    WatchedFile(const WatchedFile&) = delete;
    WatchedFile& operator=(const WatchedFile&) = delete;

    HostFile* file() { return &base; }
};

} // namespace kqrobust
