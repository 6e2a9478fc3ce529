// One open document driven the way a host drives it: allocate the record,
// local up, install the recorder, open; then reads, tells and seeks; local
// down and free at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_host_file.h"
#include "recorder.h"
#include "tw_module.h"

namespace kqtest {

using SavedState = std::array<uint8_t, TW_SAVE_SIZE>;

class TestDocument {
public:
    explicit TestDocument(const std::string& bytes);
    ~TestDocument();
    TestDocument(const TestDocument&) = delete;
    TestDocument& operator=(const TestDocument&) = delete;

    int32_t read() { return module_.streamRead(stream_, proc_); }
    void tell() { module_.streamTell(stream_, proc_); }
    void seek() { module_.streamSeek(stream_, proc_); }
    SavedState save() const;
    void restore(const SavedState& state);

    // Reads until the end of the input or of the text body (at most maxReads
    // reads); the results of all reads in order.
    std::vector<int32_t> read_to_end(int maxReads = 100000);

    MemoryHostFile& file() { return file_; }
    Recorder& recorder() { return recorder_; }
    TwProc* proc() { return proc_; }
    TwStream* stream() { return stream_; }

private:
    const TwModule& module_;
    MemoryHostFile file_;
    Recorder recorder_;
    TwProc* proc_ = nullptr;
    TwStream* stream_ = nullptr;
};

// The calls a whole document makes, read straight through with no stop.
std::vector<std::string> decode_calls(const std::string& bytes, uint32_t maxRead = 0);

} // namespace kqtest
