// One document through the module the way a host drives it: allocate the
// record, local up, install routines, open, read until the text or the
// input ends, local down, free.
#pragma once

#include <cstdint>

#include "counting_routines.h"
#include "host/host_file.h"

namespace kqbench {

// With counts null the module's default routines stay installed. Returns
// the result of the last read (0 at the end of the text, -1 at the end of
// the input), or -2 when the module could not open the document.
int32_t decode_document(HostFile* file, Counts* counts);

} // namespace kqbench
