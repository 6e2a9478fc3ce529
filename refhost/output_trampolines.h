// The output routines the reference host installs: C-callable functions that
// hand each call to the Sink found in user1, with the document's read state
// in user2.
#pragma once

#include "kq/document.h"

namespace kq {

// VwSetSoRtn for the eight routines the module calls, then VwSetUser.
void install_output_routines(const Routines& rtns, TwProc* proc, Sink& sink,
                             detail::ReadState& state);

} // namespace kq
