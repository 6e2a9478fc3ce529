// The layout line interpreter: applies one layout definition of the layout
// table and reports it to the host.
#pragma once

#include <stdint.h>

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// Seeks to the definition of layout n, reads its ruler and code line, brings
// the layout fields of the record up to date, reports indents, alignment,
// type size, spacing and the tab list, and leaves the stream at savedPos.
void interpret_layout(int16_t n, TwStream* s, TwProc* p);

} // namespace tw
