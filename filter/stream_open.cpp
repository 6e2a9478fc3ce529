// VwStreamOpen identifies the format and sets the values at open;
// VwStreamSection reports the document's one section.
#include <string.h>

#include "core/format.h"
#include "core/output_calls.h"
#include "core/tw_proc.h"
#include "filter/export.h"

namespace {

// Opening names the format to the host and puts the saved state where the first read expects it,
// without reading the stream. The name sits at offset 3, after the two-byte code and one-byte id.
constexpr int kOverlayNameOffset = 3;
constexpr size_t kFormatNameSize = 10; // "TotalWord" and its NUL

void set_values_at_open(TwSave& s) {
    s.savedPos = 0;
    s.attr2On = s.attr12On = s.attr4On = s.attr11On = s.attr10On = s.attr8On = 0;
    s.layoutNo = 1;
    s.leftIndent = 0;
    s.rightEdge = tw::kOpenRightEdge;
    s.justifyOn = 0;
    s.alignment = 1;
    s.fontSize = 0;
    s.lineHeight = tw::kOpenLineHeight;
    s.spacing = tw::kSingleSpacing;
    // Makes the next read_document build the layout index, which fills the offsets and window
    // starts left unset here.
    s.firstRead = 1;
    s.keywords = TwInit;
    s.windowBase = 0;
    // A pair of -1 ends the tab list, so it starts empty.
    for (int16_t& t : s.tabs) t = -1;
    s.tabs[2 * kFirstLinePair] = 0;
    s.tabs[2 * kFirstLinePair + 1] = 0;
}

} // namespace

TW_EXPORT int32_t VwStreamOpen(void*, void*, void*, StreamInfo* info, TwProc* proc) {
    info->formatId = 120;
    info->formatFlags = 0x10100;
    memcpy(info->formatName, VwTwOverlayId + kOverlayNameOffset, kFormatNameSize);
    set_values_at_open(proc->save);
    return 0;
}

TW_EXPORT int32_t VwStreamSection(void*, TwProc* proc) {
    tw::put_section(proc);
    return 0;
}
