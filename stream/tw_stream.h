// TwStream: the read buffer over the host's file object.
//
//   file:    ... [bufPos ............. bufPos+filled) ...
//   buffer:      [buffer ... cur ..... buffer+filled)
//                            <-count->
//
// While count > 0, cur == buffer + filled - count and the count bytes from cur
// on are the next bytes of the file. read_byte decrements count before it
// tests it, so count is -1 while a refill runs; at count 0 the next read_byte
// refills. The position (offset of the next byte read) is
// bufPos + filled - count, kept as a 32-bit offset like every stored position.
#pragma once

#include <stdint.h>
#include <string.h>

#include "host/filter_entry.h"
#include "host/host_file.h"

struct TwStream {
    int32_t count;    // bytes still unread after cur
    uint32_t filled;  // valid bytes from the host's last Read; 0 after the end or a host seek
    int64_t bufPos;   // file offset of buffer[0]
    uint8_t* cur;     // next unread byte
    HostFile* hostFile;
    uint8_t* buffer;  // owned by the stream
    uint32_t bufSize;
};
// The first seven fields are the state block VwGetData/VwSetData copy.
static_assert(sizeof(int32_t) * 2 + sizeof(int64_t) + sizeof(void*) * 3 + sizeof(uint32_t)
                  == TW_STATE_BLOCK_SIZE,
              "state block widths 4, 4, 8, 8, 8, 8, 4");

namespace tw {

constexpr int kEnd = -1; // read_byte at end of input or after a host failure

// A stream at position 0 with an empty buffer of `size` bytes over the
// host's file, both from the heap; null when either allocation fails.
TwStream* create_stream(HostFile* file, uint32_t size);
// Frees the buffer and the stream; the host file they read.
HostFile* destroy_stream(TwStream* s);

int refill(TwStream* s);
int seek(TwStream* s, int32_t target); // 0, or -1 when the host's Seek failed

// The next byte 0..255, or kEnd.
inline int read_byte(TwStream* s) {
    if (--s->count >= 0) return *s->cur++;
    return refill(s);
}

// Passes over the buffered bytes before the next `byte`, exactly as that
// many read_byte calls would: the stream stops at that byte (the next one
// read) or at the end of the buffer, where the next read_byte refills.
// Never calls the host.
inline void skip_buffered_until(TwStream* s, uint8_t byte) {
    if (s->count <= 0) return;
    const void* hit = memchr(s->cur, byte, static_cast<size_t>(s->count));
    const int32_t skipped =
        hit != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s->cur) : s->count;
    s->cur += skipped;
    s->count -= skipped;
}

// The look-ahead of a line start, in place: true when the next n bytes are
// all in the buffer. Reading them and seeking back to where the stream
// stands would then touch neither the host nor the stream, so a caller may
// look at cur[0 .. n-1] instead, and pass over them with skip_buffered.
inline bool buffered(const TwStream* s, int32_t n) { return s->count >= n; }

// As n read_byte calls; only for n bytes that buffered() has vouched for.
inline void skip_buffered(TwStream* s, int32_t n) {
    s->cur += n;
    s->count -= n;
}

// Gives back the byte just read; only directly after a read_byte that returned one.
inline void unread_byte(TwStream* s) {
    ++s->count;
    --s->cur;
}

inline int32_t position(const TwStream* s) {
    return static_cast<int32_t>(static_cast<uint32_t>(s->bufPos) + s->filled
                                - static_cast<uint32_t>(s->count));
}

} // namespace tw
