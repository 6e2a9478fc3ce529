// What twconv takes from the conversion library: the status of a
// conversion as an exit code.
#pragma once

#include "kq/convert.h"

namespace twconv {

// kExitInput for a failed input, kExitOutput for a failed output.
int exit_code(kq::convert::Status status);

} // namespace twconv
