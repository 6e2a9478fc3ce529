/*
 * Answers the module's option request from one shared control block, which a test fills in
 * beforehand.
 */
#include "option_service.h"

#include <cstring>

#include "host/host_services.h"

namespace kqrobust {

OptionControl& option_service() {
    static OptionControl control;
    return control;
}

} // namespace kqrobust

extern "C" int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size) {
    kqrobust::OptionControl& c = kqrobust::option_service();
    ++c.calls;
    // Refusals leave value untouched but are still counted.
    if (c.fails || id != KQ_OPTION_BUFFER_KIB || *size < sizeof c.bufferKib) return -1;
    std::memcpy(value, &c.bufferKib, sizeof c.bufferKib);
    return 0;
}
