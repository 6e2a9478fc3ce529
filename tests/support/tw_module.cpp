/*
 * Loads the module once and fills a TwModule by looking up each listed name with dlsym. A missing
 * module or name ends the process, so callers need not test the fields for null.
 */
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
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a test. The handle
    // stays open because the table's pointers are used until the process ends.
    void* handle = dlopen(KQ_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", KQ_MODULE_PATH, dlerror());
        std::abort();
    }
    TwModule m{};
#define KQ_BIND(name, member, ...) bind(handle, m.member, #name);
    KQ_ENTRY_POINTS(KQ_BIND)
    KQ_EXPORTED_DATA(KQ_BIND)
#undef KQ_BIND
    return m;
}

} // namespace

const TwModule& TwModule::get() {
    static const TwModule module = load();
    return module;
}

} // namespace kqtest
