// The slow paths of the stream (refill from the host, and seek), and its
// creation and release.
#include "stream/tw_stream.h"

#include <stdlib.h>

namespace tw {

namespace {

// Moves the host file to bufPos unless it already stands there; false when
// the host's seek failed. The 64-bit pair is used only when the host allows
// it and has both entries, asked afresh at every refill.
bool align_host(TwStream* s) {
    HostFile* f = s->hostFile;
    bool use64 = f->getInfo(f, HOSTFILE_INFO_NO_64BIT, nullptr) == 0 && f->seek64 != nullptr
              && f->tell64 != nullptr;
    s->bufPos += s->filled;
    if (use64) {
        uint64_t at = 0; // a tell that stores nothing reads as offset 0
        f->tell64(f, &at);
        if (at == static_cast<uint64_t>(s->bufPos)) return true;
        return f->seek64(f, 0, s->bufPos) == 0;
    }
    uint32_t at = 0;
    f->tell(f, &at);
    if (static_cast<int64_t>(at) == s->bufPos) return true;
    return f->seek(f, 0, s->bufPos) == 0;
}

// Positions are 32-bit offsets: the stream delivers the bytes before this
// offset and none from it on, so that every position, the end's included,
// fits. A longer file ends here as at the end of input.
constexpr int64_t kPositionLimit = UINT32_MAX;

// The bytes of the last Read that lie before the position limit.
uint32_t before_limit(const TwStream* s) {
    const int64_t room = s->bufPos < kPositionLimit ? kPositionLimit - s->bufPos : 0;
    return room < s->filled ? static_cast<uint32_t>(room) : s->filled;
}

} // namespace

int refill(TwStream* s) {
    HostFile* f = s->hostFile;
    if (align_host(s) && f->read(f, s->buffer, s->bufSize, &s->filled) == 0) {
        if (s->filled > s->bufSize) s->filled = s->bufSize; // a host must not deliver more
        s->filled = before_limit(s);
        if (s->filled != 0) {
            s->count = static_cast<int32_t>(s->filled - 1);
            s->cur = s->buffer + 1;
            return s->buffer[0];
        }
    } else {
        s->filled = 0;
    }
    // End of input, remembered nowhere: the next read_byte asks the host again.
    s->count = 0;
    s->cur = s->buffer + 1;
    return kEnd;
}

int seek(TwStream* s, int32_t target) {
    // Targets are 32-bit offsets taken as unsigned, so they reach up to 4 GiB.
    int64_t t = static_cast<uint32_t>(target);
    if (s->bufPos <= t && t < s->bufPos + s->filled) {
        s->count = static_cast<int32_t>(s->bufPos + s->filled - t);
        s->cur = s->buffer + (t - s->bufPos);
        return 0;
    }
    s->filled = 0;
    s->count = 0;
    HostFile* f = s->hostFile;
    int32_t rc = f->seek(f, 0, t);
    s->bufPos = t;
    return rc == 0 ? 0 : -1;
}

TwStream* create_stream(HostFile* file, uint32_t size) {
    TwStream* s = static_cast<TwStream*>(malloc(sizeof(TwStream)));
    if (s == nullptr) return nullptr;
    // The size is tried once: a host that configured more than the heap can
    // give is told by the null stream, never handed a smaller buffer.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size));
    if (buffer == nullptr) {
        free(s);
        return nullptr;
    }
    s->count = 0;
    s->filled = 0;
    s->bufPos = 0;
    s->cur = buffer; // not used until the first refill sets it
    s->hostFile = file;
    s->buffer = buffer;
    s->bufSize = size;
    return s;
}

HostFile* destroy_stream(TwStream* s) {
    HostFile* file = s->hostFile;
    free(s->buffer);
    free(s);
    return file;
}

} // namespace tw
