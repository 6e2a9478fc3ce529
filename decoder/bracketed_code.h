// Bracketed codes: 0x08, some content, and the next 0x08.
#pragma once

#include <stdint.h>

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// Entered after the opening 0x08; reads through the closing one. Knows the
// font-size code (05 02 n 05) and the indent-at-tab code (04 03).
void bracketed_code(TwStream* s, TwProc* p, int16_t tabCount);

} // namespace tw
