#include "static_module.h"

namespace kqfuzz {

const kqtest::TwModule& static_module() {
    static const kqtest::TwModule module = {
        VwGetRtns, VwStreamOpen, VwStreamSection, VwStreamRead, VwStreamTell, VwStreamSeek,
        VwGetInfo, VwGetData, VwSetData, VwLocalUp, VwLocalDown, VwAllocProc, VwFreeProc,
        VwSetUser, VwSetSoRtn, VwStreamClose, VwStreamReadRecord, VwDoSpecial,
        VwGetSectionDataFunc, VwSetSectionDataFunc, SODummy, TwInit, VwTwOverlayId, &version};
    return module;
}

} // namespace kqfuzz
