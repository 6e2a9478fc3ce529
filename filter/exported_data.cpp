// The module's exported data. All of it is constant and lives in read-only
// memory; the decoder reaches the keywords only through TwProc.keywords.
#include "host/filter_entry.h"

extern "C" {

// Eight keywords of 10 bytes, NUL-padded.
const char TwInit[80] =
    ";MR\0\0\0\0\0\0\0"      // 0: tag of a layout definition in the layout table
    "LIFETREE\0\0"           // 1: signature word
    "..LAYOUT\0\0"           // 2: layout switch line
    "..TWFMT \0\0"           // 3: layout switch line (eighth character a space)
    "..LYT ++\0\0"           // 4: end of the text body
    "..\0\0\0\0\0\0\0\0"     // 5: dot command
    "..LYT \0\0\0\0"         // 6: end of the text body (sixth character a space)
    ";LU\0\0\0\0\0\0";       // 7: not used by the decoder; the last NUL is the literal's

// overlayCode 0x0400 (little-endian), formatId 120, the name, then zeros.
const uint8_t VwTwOverlayId[360] = {
    0x00, 0x04, 120, 'T', 'o', 't', 'a', 'l', 'W', 'o', 'r', 'd', 0};

static const char versionText[] = "\0QZV_VER=8.5.4.7.1808200001";

// Read as a text from where it points, version is empty; the marker follows.
const char* const version = versionText;

} // extern "C"
