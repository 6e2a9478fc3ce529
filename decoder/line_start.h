// The start of each line: leading spaces as indentation, and the markers a
// line may begin with (layout switch, end of the text body, dot command).
#pragma once

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// The read ends here with the result 0 (never a byte value or kEnd).
constexpr int kEndRead = -2;

// b is the first byte of a line, the stream just after it. Both yield the
// byte to decode next (the stream again just after it), or kEndRead.
int line_start(TwStream* s, TwProc* p, int b);
int line_start_check(TwStream* s, TwProc* p, int b);

} // namespace tw
