// Drives one document through the module's exported ABI as a host does,
// with the host behaviour of a HostConfig, and checks every read: its
// result and last call, bounded work, progress, the host tried again after
// a failure. Each check returns "" or the description of what went wrong.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "call_log.h"
#include "host_config.h"
#include "memory_host_file.h"
#include "tw_module.h"
#include "watched_file.h"

namespace kqrobust {

using SavedState = std::array<uint8_t, TW_SAVE_SIZE>;

class HarnessDocument {
public:
    // Allocates, local up, installs the log, opens. ok() is false when the
    // record or the stream could not be made (a memory fault).
    HarnessDocument(const kqtest::TwModule& m, const HostConfig& config,
                    std::span<const uint8_t> bytes);
    ~HarnessDocument();
    HarnessDocument(const HarnessDocument&) = delete;
    HarnessDocument& operator=(const HarnessDocument&) = delete;

    bool ok() const { return proc_ != nullptr && stream_ != nullptr; }
    TwProc* proc() { return proc_; }

    // One read with its calls logged afresh; "" or what was wrong with it.
    int32_t read(std::string& failure);
    // VwStreamTell, then the recorded position (TwSave begins with savedPos).
    int32_t tell();
    void seek() { m_.streamSeek(stream_, proc_); }
    SavedState save() const;
    // Puts the copy back, over a record dirtied with 0xA5 first.
    void restore(const SavedState& state);

    CallLog& log() { return log_; }
    kqtest::MemoryHostFile& file() { return file_; }
    uint64_t host_steps() const { return file_.readCalls + file_.seekCalls; }
    bool nothing_buffered() const { return watched_.nothingBuffered; }

private:
    const kqtest::TwModule& m_;
    HostConfig config_;
    kqtest::MemoryHostFile file_;
    CallLog log_;
    WatchedFile watched_;
    TwProc* proc_ = nullptr;
    TwStream* stream_ = nullptr;
};

// What a whole-document run did, for the sweeps.
struct RunReport {
    uint64_t readCalls = 0;      // host Read calls, failed ones included
    uint64_t seekCalls = 0;      // host Seek and Seek64 calls
    uint64_t failedCalls = 0;    // calls that the configured fault failed
    uint64_t reads = 0;          // VwStreamRead calls
    uint64_t longestStretch = 0; // most steps between two layout reports of a read
    uint64_t mostLayoutReports = 0;
};

// The whole document as a host reads it: reads on after every stop, stops
// after the read that ends the text or the input (reading once more after
// the end of input, and after a once-only fault, which the next read must
// recover from).
std::string check_whole_document(const kqtest::TwModule& m, const HostConfig& config,
                                 std::span<const uint8_t> bytes, RunReport* report = nullptr);

// Resume equivalence: reading on after a stop, and restoring the TwSave copy
// taken there (over a dirtied record) and seeking, give the same calls; so
// do jumps back to every recorded state from a freshly opened document.
std::string check_resume(const kqtest::TwModule& m, HostConfig config,
                         std::span<const uint8_t> bytes);

} // namespace kqrobust
