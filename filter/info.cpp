// VwGetInfo: fixed answers by type, each written with its exact width.
#include <string.h>

#include "filter/export.h"
#include "host/filter_entry.h"

namespace {

void write_u16(void* out, uint16_t v) { memcpy(out, &v, sizeof v); }
void write_u32(void* out, uint32_t v) { memcpy(out, &v, sizeof v); }

// "Mmm dd yyyy" and "hh:mm:ss" of the module's build, NUL included.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
static_assert(sizeof kBuildDate == 12 && sizeof kBuildTime == 9, "build stamp widths");

} // namespace

TW_EXPORT int32_t VwGetInfo(void* out, uint16_t type) {
    switch (type) {
    case 1: write_u16(out, TW_STATE_BLOCK_SIZE); return 1;
    case 2: write_u16(out, TW_SAVE_SIZE); return 1;
    case 3: write_u16(out, TW_INIT_SIZE); return 1;
    case 4: write_u16(out, 400); return 1;
    case 5: write_u16(out, 440); return 1;
    case 6: write_u16(out, 1); return 1;
    case 7: { // overlayCode, read from the exported record
        uint16_t code;
        memcpy(&code, VwTwOverlayId, sizeof code);
        write_u16(out, code);
        return 1;
    }
    case 8: memcpy(out, kBuildDate, sizeof kBuildDate); return 1;
    case 9: memcpy(out, kBuildTime, sizeof kBuildTime); return 1;
    case 10: write_u16(out, 0); return 1;
    case 11: write_u16(out, 0); return 1;
    case 12: write_u32(out, 0x12345678u); return 1;
    case 13: write_u32(out, 0); return 1;
    default: return 0;
    }
}
