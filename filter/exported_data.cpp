// The module's exported data. All of it is constant and lives in read-only
// memory; the decoder reaches the keywords only through TwProc.keywords.
#include "core/format.h"
#include "host/filter_entry.h"

extern "C" {

// Eight keywords of 10 bytes, NUL-padded (their uses: core/format.h).
const char TwInit[80] = TW_KEYWORD_BLOCK;
static_assert(sizeof TW_KEYWORD_BLOCK == sizeof TwInit, "80 bytes, the last NUL the literal's");

// overlayCode 0x0400 (little-endian), formatId 120, the name, then zeros.
const uint8_t VwTwOverlayId[360] = {
    0x00, 0x04, 120, 'T', 'o', 't', 'a', 'l', 'W', 'o', 'r', 'd', 0};

static const char versionText[] = "\0QZV_VER=8.5.4.7.1808200001";

// Read as a text from where it points, version is empty; the marker follows.
const char* const version = versionText;

} // extern "C"
