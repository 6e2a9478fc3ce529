// The two parts of a layout definition, each ended by a CR: the ruler and
// the code line. Used by the layout line interpreter only.
#pragma once

#include <stdint.h>

#include "core/format.h"
#include "core/tw_proc.h"
#include "stream/tw_stream.h"

namespace tw {

struct RulerResult {
    int tabStops;      // pairs stored, at most 30
    bool indentsSet;   // a '#', backslash or '/' marker was read
    bool endOfData;    // the definition ended inside the ruler
};

// Reads the ruler into tabs, the first-line pair, leftIndent and rightEdge.
RulerResult read_ruler(TwStream* s, TwProc* p);

struct CodeLineResult {
    bool justifySeen;  // an FJ code was read
    bool typeSizeSet;  // a TS code was read
    bool spacingSet;   // LD, BL or an RP in range was applied
};

// Reads the code line; FJ codes report their alignment as they are read.
CodeLineResult read_code_line(TwStream* s, TwProc* p);

// Sums of twips values are made in 32 bits and wrap rather than overflow.
inline int32_t add_twips(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t right_indent(const TwSave& v) {
    return static_cast<int32_t>(static_cast<uint32_t>(kPageWidthTwips) - static_cast<uint32_t>(v.rightEdge));
}

} // namespace tw
