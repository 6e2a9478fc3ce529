// The eight output routines a test host gives a record, typed so that a
// handler with the wrong signature does not compile, and installed in one call.
#pragma once

#include "host/output_routines.h"
#include "tw_module.h"

namespace kqtest {

struct OutputRoutines {
    SoPutCharFn putChar;
    SoPutSpecialCharFn putSpecialChar;
    SoPutTabStopFn putTabStop;
    SoPutBreakFn putBreak;
    SoPutSectionFn putSection;
    SoPutFontSizeFn putFontSize;
    SoPutSpacingFn putSpacing;
    SoPutFormatFn putFormat;
};

// Installs every routine and the user values on proc (after VwLocalUp).
inline void install_routines(const TwModule& m, TwProc* proc, const OutputRoutines& r,
                             void* user1, void* user2) {
    auto address = [](auto fn) { return reinterpret_cast<void*>(fn); };
    m.setSoRtn(SO_PUTCHAR, address(r.putChar), proc);
    m.setSoRtn(SO_PUTSPECIALCHAR, address(r.putSpecialChar), proc);
    m.setSoRtn(SO_PUTTABSTOP, address(r.putTabStop), proc);
    m.setSoRtn(SO_PUTBREAK, address(r.putBreak), proc);
    m.setSoRtn(SO_PUTSECTION, address(r.putSection), proc);
    m.setSoRtn(SO_PUTFONTSIZE, address(r.putFontSize), proc);
    m.setSoRtn(SO_PUTSPACING, address(r.putSpacing), proc);
    m.setSoRtn(SO_PUTFORMAT, address(r.putFormat), proc);
    m.setUser(user1, user2, proc);
}

} // namespace kqtest
