#include "option_service.h"

#include <cstring>

#include "host/host_services.h"

namespace kqtest {

OptionServiceControl& option_service() {
    static OptionServiceControl control;
    return control;
}

} // namespace kqtest

extern "C" int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size) {
    auto& c = kqtest::option_service();
    c.calls.push_back({id, *size});
    if (c.fails) return c.failure;
    // The whole area the caller declared is written: only its first word counts.
    auto* bytes = static_cast<unsigned char*>(value);
    std::memset(bytes, 0xEE, *size);
    std::memcpy(bytes, &c.answer, sizeof c.answer);
    *size = sizeof c.answer;
    return 0;
}
