// VwLocalUp creates a document's stream, VwLocalDown releases it, and
// VwStreamTell records its position as the resume offset.
#include <stdlib.h>
#include <string.h>

#include "filter/export.h"
#include "filter/tw_proc.h"
#include "host/host_services.h"
#include "stream/tw_stream.h"

namespace {

constexpr uint32_t kDefaultBufferSize = 2048;
// The unread count is a signed 32-bit value, so a buffer stays below 2 GiB.
constexpr uint32_t kMaxBufferKib = (static_cast<uint32_t>(INT32_MAX) + 1u) / 1024u - 1u;

// Option 112 in KiB. A failing service gives the default, and so does a
// value that would make an empty buffer or one too large to count.
uint32_t configured_buffer_size() {
    uint8_t value[16] = {};
    uint32_t size = sizeof value;
    if (UTGetGlobalOption(KQ_OPTION_BUFFER_KIB, value, &size) != 0) return kDefaultBufferSize;
    uint32_t kib;
    memcpy(&kib, value, sizeof kib);
    if (kib == 0 || kib > kMaxBufferKib) return kDefaultBufferSize;
    return kib << 10;
}

TwStream* create_stream(HostFile* file) {
    uint32_t size = configured_buffer_size();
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

} // namespace

TW_EXPORT void VwLocalUp(HostFile* file, TwStream** out, TwProc* proc) {
    *out = create_stream(file);
    // Also when the stream could not be made: routines installed before are lost.
    for (void*& entry : proc->soRtnTable) entry = reinterpret_cast<void*>(SODummy);
}

TW_EXPORT void VwLocalDown(TwStream* stream, HostFile** out) {
    HostFile* file = stream->hostFile;
    free(stream->buffer);
    free(stream);
    *out = file;
}

TW_EXPORT int32_t VwStreamTell(TwStream* stream, TwProc* proc) {
    proc->save.savedPos = tw::position(stream);
    return 0;
}
