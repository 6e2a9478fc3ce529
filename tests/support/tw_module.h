// The filter module as a host sees it: libkq_tw.so loaded with dlopen, every
// export found by name. Tests that use it know only the module's C ABI.
#pragma once

#include <cstdint>

#include "host/filter_entry.h"

namespace kqtest {

struct TwModule {
    decltype(&::VwGetRtns) getRtns;
    decltype(&::VwStreamOpen) streamOpen;
    decltype(&::VwStreamSection) streamSection;
    decltype(&::VwStreamRead) streamRead;
    decltype(&::VwStreamTell) streamTell;
    decltype(&::VwStreamSeek) streamSeek;
    decltype(&::VwGetInfo) getInfo;
    decltype(&::VwGetData) getData;
    decltype(&::VwSetData) setData;
    decltype(&::VwLocalUp) localUp;
    decltype(&::VwLocalDown) localDown;
    decltype(&::VwAllocProc) allocProc;
    decltype(&::VwFreeProc) freeProc;
    decltype(&::VwSetUser) setUser;
    decltype(&::VwSetSoRtn) setSoRtn;
    decltype(&::VwStreamClose) streamClose;
    decltype(&::VwStreamReadRecord) streamReadRecord;
    decltype(&::VwDoSpecial) doSpecial;
    decltype(&::VwGetSectionDataFunc) getSectionDataFunc;
    decltype(&::VwSetSectionDataFunc) setSectionDataFunc;
    decltype(&::SODummy) soDummy;
    const char* twInit;             // 80 bytes
    const uint8_t* overlayId;       // 360 bytes
    const char* const* versionVar;  // the exported pointer variable

    // Loaded once per process from KQ_MODULE_PATH; aborts with the dlerror
    // text when the module or one of its names is missing.
    static const TwModule& get();
};

} // namespace kqtest
