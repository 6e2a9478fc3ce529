// The text decoder: one read of a document's text body, as VwStreamRead
// makes it.
#pragma once

#include <stdint.h>

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// The first read scans for the signature and builds the layout index; every
// read reports the formatting state, then decodes until the host stops it at
// a break (0), the text body ends (0) or the input ends (-1).
int32_t read_document(TwStream* s, TwProc* p);

} // namespace tw
