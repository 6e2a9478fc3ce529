// Command lines: a line that begins with two dots.
#pragma once

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// Entered with the stream just after the two dots. Passes the command on as
// characters; PAGE adds the page special character, HEAD and FOOT with a
// placement letter report an alignment. A byte that breaks a command word is
// given back for the text decoder.
void dot_command(TwStream* s, TwProc* p);

} // namespace tw
