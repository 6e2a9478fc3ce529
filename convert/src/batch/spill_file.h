// The unnamed temporary file that holds a batch's output past its memory.
#pragma once

#include "fd.h"

namespace kq::convert::detail {

// A temporary file without a name (in temp_dir()), open for reading and
// writing; it vanishes with its descriptor. Where the file system has no
// unnamed files, a hidden name is made, removed at once and on a signal
// meanwhile. Throws std::system_error naming the folder.
Fd unnamed_spill_file();

} // namespace kq::convert::detail
