// VwGetInfo: fixed answers by type, each written with its exact width.
#include <stdint.h>
#include <string.h>

#include "filter/export.h"
#include "host/filter_entry.h"

namespace {

// "Mmm dd yyyy" and "hh:mm:ss" of the module's build, NUL included.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
static_assert(sizeof kBuildDate == 12 && sizeof kBuildTime == 9, "build stamp widths");

// The answers that are numbers: each type's value and its width in bytes.
// Types 4, 5, 6 and 10 to 13 answer fixed values that hosts take as they are.
struct NumberAnswer {
    uint16_t type;
    uint8_t width; // 2 or 4
    uint32_t value;
};
constexpr NumberAnswer kNumberAnswers[] = {
    {VW_INFO_STATE_BLOCK_SIZE, 2, TW_STATE_BLOCK_SIZE},
    {VW_INFO_SAVE_SIZE, 2, TW_SAVE_SIZE},
    {VW_INFO_INIT_SIZE, 2, TW_INIT_SIZE},
    {4, 2, 400},
    {5, 2, 440},
    {6, 2, 1},
    {10, 2, 0},
    {11, 2, 0},
    {12, 4, 0x12345678u},
    {13, 4, 0},
};

void write_number(void* out, const NumberAnswer& a) {
    if (a.width == sizeof(uint16_t)) {
        const auto v = static_cast<uint16_t>(a.value);
        memcpy(out, &v, sizeof v);
    } else {
        memcpy(out, &a.value, sizeof a.value);
    }
}

} // namespace

TW_EXPORT int32_t VwGetInfo(void* out, uint16_t type) {
    switch (type) {
    case VW_INFO_OVERLAY_CODE: { // read from the exported record
        uint16_t code;
        memcpy(&code, VwTwOverlayId, sizeof code);
        memcpy(out, &code, sizeof code);
        return 1;
    }
    case VW_INFO_BUILD_DATE: memcpy(out, kBuildDate, sizeof kBuildDate); return 1;
    case VW_INFO_BUILD_TIME: memcpy(out, kBuildTime, sizeof kBuildTime); return 1;
    default:
        for (const NumberAnswer& a : kNumberAnswers) {
            if (a.type == type) {
                write_number(out, a);
                return 1;
            }
        }
        return 0;
    }
}
