// The layout index: where each layout definition of the window held begins.
//
// Layout numbers fall into five windows of 200 (window k holds 200k..200k+199,
// window 0 only 1..199 as its own). layoutNo is the layout number itself in
// every window. Window 0 maps number n to slot n-1 (slot 199, number 200, only
// by the copy rule); window k >= 1 maps n to slot n - 200k. The scan of window
// 0 also records, for each other window, the offset of its first table entry
// (or where the scan ended), which is where that window's own scan begins.
#pragma once

#include <stdint.h>

#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

// Empties the slots and fills them from the stream's position on.
void build_layout_index(TwStream* s, TwProc* p, int window);

// The recorded offset for layout number n in the window held; 0 (empty, as
// an empty slot) for a number without a slot there.
int32_t layout_offset(const TwProc* p, int16_t n);

// Makes the index hold the window of n. True when it was reloaded: the stream
// then stands where the scan ended.
bool window_switch(TwStream* s, TwProc* p, int16_t n);

} // namespace tw
