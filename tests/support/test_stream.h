// A TwStream built in the test over a recording host file, with a buffer of
// any size (the module's own VwLocalUp gives whole KiB only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_calls.h"
#include "memory_host_file.h"
#include "stream/tw_stream.h"

namespace kqtest {

struct TestStream {
    MemoryHostFile file;
    std::vector<uint8_t> buffer;
    TwStream s{};

    TestStream(const std::string& bytes, uint32_t bufSize, uint32_t maxRead = 0)
        : file(bytes), buffer(bufSize, 0) {
        file.maxRead = maxRead;
        s.count = 0;
        s.filled = 0;
        s.bufPos = 0;
        s.cur = buffer.data();
        s.hostFile = file.file();
        s.buffer = buffer.data();
        s.bufSize = bufSize;
    }
    TestStream(const TestStream&) = delete;
    TestStream& operator=(const TestStream&) = delete;

    int read() { return tw::read_byte(&s); }
    std::vector<int> read(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) out.push_back(read());
        return out;
    }
    void unread() { tw::unread_byte(&s); }
    int32_t position() const { return tw::position(&s); }
    int seek(int32_t target) { return tw::seek(&s, target); }
    std::vector<std::string> calls() { return take_calls(file); }
    // Offset of cur in the buffer.
    long cur_index() const { return s.cur - buffer.data(); }
};

// The byte values of a text, 0..255.
inline std::vector<int> bytes_of(const std::string& text) {
    std::vector<int> out;
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

} // namespace kqtest
