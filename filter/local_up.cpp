// VwLocalUp creates a document's stream, VwLocalDown releases it, and
// VwStreamTell records its position as the resume offset.
#include <string.h>

#include "core/tw_proc.h"
#include "filter/export.h"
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

} // namespace

TW_EXPORT void VwLocalUp(HostFile* file, TwStream** out, TwProc* proc) {
    *out = tw::create_stream(file, configured_buffer_size());
    // Also when the stream could not be made: routines installed before are lost.
    for (void*& entry : proc->soRtnTable) entry = reinterpret_cast<void*>(SODummy);
}

TW_EXPORT void VwLocalDown(TwStream* stream, HostFile** out) {
    *out = tw::destroy_stream(stream);
}

TW_EXPORT int32_t VwStreamTell(TwStream* stream, TwProc* proc) {
    proc->save.savedPos = tw::position(stream);
    return 0;
}
