#include "static_module.h"

namespace kqfuzz {

namespace {

// The entry points as a host takes them: from the table VwGetRtns fills.
template <typename Fn>
Fn entry(void* const* table, int index) {
    return reinterpret_cast<Fn>(table[index]);
}

kqtest::TwModule from_routine_table() {
    void* table[VW_RTNS_MIN_ENTRIES] = {};
    VwGetRtns(table, 30);
    kqtest::TwModule m{};
    m.getRtns = VwGetRtns;
    m.streamOpen = entry<decltype(m.streamOpen)>(table, VW_RTN_STREAM_OPEN);
    m.streamSection = entry<decltype(m.streamSection)>(table, VW_RTN_STREAM_SECTION);
    m.streamRead = entry<decltype(m.streamRead)>(table, VW_RTN_STREAM_READ);
    m.streamTell = entry<decltype(m.streamTell)>(table, VW_RTN_STREAM_TELL);
    m.streamSeek = entry<decltype(m.streamSeek)>(table, VW_RTN_STREAM_SEEK);
    m.getInfo = entry<decltype(m.getInfo)>(table, VW_RTN_GET_INFO);
    m.getData = entry<decltype(m.getData)>(table, VW_RTN_GET_DATA);
    m.setData = entry<decltype(m.setData)>(table, VW_RTN_SET_DATA);
    m.localUp = entry<decltype(m.localUp)>(table, VW_RTN_LOCAL_UP);
    m.localDown = entry<decltype(m.localDown)>(table, VW_RTN_LOCAL_DOWN);
    m.allocProc = entry<decltype(m.allocProc)>(table, VW_RTN_ALLOC_PROC);
    m.freeProc = entry<decltype(m.freeProc)>(table, VW_RTN_FREE_PROC);
    m.setUser = entry<decltype(m.setUser)>(table, VW_RTN_SET_USER);
    m.setSoRtn = entry<decltype(m.setSoRtn)>(table, VW_RTN_SET_SO_RTN);
    m.streamClose = entry<decltype(m.streamClose)>(table, VW_RTN_STREAM_CLOSE);
    m.streamReadRecord = entry<decltype(m.streamReadRecord)>(table, VW_RTN_STREAM_READ_RECORD);
    m.doSpecial = entry<decltype(m.doSpecial)>(table, VW_RTN_DO_SPECIAL);
    // Exported beside the table.
    m.getSectionDataFunc = VwGetSectionDataFunc;
    m.setSectionDataFunc = VwSetSectionDataFunc;
    m.soDummy = SODummy;
    m.twInit = TwInit;
    m.overlayId = VwTwOverlayId;
    m.versionVar = &version;
    return m;
}

} // namespace

const kqtest::TwModule& static_module() {
    static const kqtest::TwModule module = from_routine_table();
    return module;
}

} // namespace kqfuzz
