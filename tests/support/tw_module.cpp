#include "tw_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace kqtest {

namespace {

void* must_find(void* handle, const char* name) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "libkq_tw.so lacks %s: %s\n", name, dlerror());
        std::abort();
    }
    return symbol;
}

template <typename T>
void bind(void* handle, T& slot, const char* name) {
    slot = reinterpret_cast<T>(must_find(handle, name));
}

TwModule load() {
    void* handle = dlopen(KQ_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", KQ_MODULE_PATH, dlerror());
        std::abort();
    }
    TwModule m{};
    bind(handle, m.getRtns, "VwGetRtns");
    bind(handle, m.streamOpen, "VwStreamOpen");
    bind(handle, m.streamSection, "VwStreamSection");
    bind(handle, m.streamRead, "VwStreamRead");
    bind(handle, m.streamTell, "VwStreamTell");
    bind(handle, m.streamSeek, "VwStreamSeek");
    bind(handle, m.getInfo, "VwGetInfo");
    bind(handle, m.getData, "VwGetData");
    bind(handle, m.setData, "VwSetData");
    bind(handle, m.localUp, "VwLocalUp");
    bind(handle, m.localDown, "VwLocalDown");
    bind(handle, m.allocProc, "VwAllocProc");
    bind(handle, m.freeProc, "VwFreeProc");
    bind(handle, m.setUser, "VwSetUser");
    bind(handle, m.setSoRtn, "VwSetSoRtn");
    bind(handle, m.streamClose, "VwStreamClose");
    bind(handle, m.streamReadRecord, "VwStreamReadRecord");
    bind(handle, m.doSpecial, "VwDoSpecial");
    bind(handle, m.getSectionDataFunc, "VwGetSectionDataFunc");
    bind(handle, m.setSectionDataFunc, "VwSetSectionDataFunc");
    bind(handle, m.soDummy, "SODummy");
    bind(handle, m.twInit, "TwInit");
    bind(handle, m.overlayId, "VwTwOverlayId");
    bind(handle, m.versionVar, "version");
    return m;
}

} // namespace

const TwModule& TwModule::get() {
    static const TwModule module = load();
    return module;
}

} // namespace kqtest
