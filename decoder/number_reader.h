// The number reader of the code line: decimal fixed point, scaled by 100.
#pragma once

#include <stdint.h>

#include "stream/tw_stream.h"

namespace tw {

// Reads one number: the integer part x 100 plus the first two fraction
// digits in hundredths; signs are skipped, the sum wraps in 32 bits. A ";"
// that ends the number is given back; any other end byte stays consumed and
// is stored in *last (";" itself when given back, kEnd at end of data).
int32_t read_number(TwStream* s, int* last);

} // namespace tw
