// The host option service: option 112, the module's read-buffer size in KiB,
// from kq_host_set_buffer_kib or the environment variable KQ_BUFFER_KIB.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/host_services.h"
#include "kq/host_options.h"

namespace {

std::atomic<uint32_t> configuredKib{0};

// KQ_BUFFER_KIB as a whole decimal number of KiB, or 0 when unset or malformed.
uint32_t environment_kib() {
    const char* text = std::getenv("KQ_BUFFER_KIB");
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value > UINT32_MAX) return 0;
    return static_cast<uint32_t>(value);
}

} // namespace

extern "C" {

void kq_host_set_buffer_kib(uint32_t kib) { configuredKib.store(kib, std::memory_order_relaxed); }

int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size) {
    if (id != KQ_OPTION_BUFFER_KIB || value == nullptr || size == nullptr || *size < 4) return -1;
    uint32_t kib = configuredKib.load(std::memory_order_relaxed);
    if (kib == 0) kib = environment_kib();
    if (kib == 0) return -1;
    std::memcpy(value, &kib, sizeof kib);
    *size = sizeof kib;
    return 0;
}

} // extern "C"
