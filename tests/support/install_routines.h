// The eight output routines a test host gives a record, typed so that a
// handler with the wrong signature does not compile, and installed in one call.
#pragma once

#include "host/output_routines.h"
#include "tw_module.h"

namespace kqtest {

// One routine of each type, named as the list names it (host/output_routines.h);
// give them by name (.SoPutChar = ...): a set that leaves one out is warned of.
using OutputRoutines = SoRoutineSet;

// Installs every routine and the user values on proc (after VwLocalUp).
inline void install_routines(const TwModule& m, TwProc* proc, const OutputRoutines& r,
                             void* user1, void* user2) {
    auto address = [](auto fn) { return reinterpret_cast<void*>(fn); };
#define KQ_INSTALL_ROUTINE(ID, id, Name, ...) m.setSoRtn(ID, address(r.Name), proc);
    KQ_OUTPUT_ROUTINES(KQ_INSTALL_ROUTINE)
#undef KQ_INSTALL_ROUTINE
    m.setUser(user1, user2, proc);
}

} // namespace kqtest
