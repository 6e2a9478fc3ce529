// Loading a filter module: dlopen, the routine table, the saved-state size.
#include "kq/module.h"

#include <dlfcn.h>

#include <array>
#include <string>

#include "kq/error.h"

namespace kq {

namespace {

std::string loader_text() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

void* find(void* handle, const std::string& path, const char* name) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) throw ModuleError(path + ": lacks " + name + ": " + loader_text());
    return symbol;
}

// Takes table entry `index` into `slot`; a module that leaves it null is unusable.
template <typename Fn>
void take(Fn& slot, void* const* table, int index, const char* name, const std::string& path) {
    if (table[index] == nullptr)
        throw ModuleError(path + ": routine table entry " + std::to_string(index) + " (" + name
                          + ") is empty");
    slot = reinterpret_cast<Fn>(table[index]);
}

// `version` points to an empty text; the marker follows its NUL.
std::string version_marker(void* handle) {
    auto* variable = static_cast<const char* const*>(dlsym(handle, "version"));
    if (variable == nullptr || *variable == nullptr) return {};
    const char* text = *variable;
    return text[0] == '\0' ? std::string(text + 1) : std::string(text);
}

} // namespace

std::string Module::default_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Module::default_path), &info) == 0
        || info.dli_fname == nullptr)
        return "libkq_tw.so";
    std::string self = info.dli_fname;
    std::string::size_type slash = self.rfind('/');
    return slash == std::string::npos ? "libkq_tw.so" : self.substr(0, slash + 1) + "libkq_tw.so";
}

Module::Module(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw ModuleError("cannot load " + path + ": " + loader_text());
    try {
        auto getRtns = reinterpret_cast<decltype(&::VwGetRtns)>(find(handle_, path, "VwGetRtns"));
        std::array<void*, kTableEntries> table{};
        getRtns(table.data(), kInterfaceVersion);
        take(routines_.streamOpen, table.data(), VW_RTN_STREAM_OPEN, "VwStreamOpen", path);
        take(routines_.streamSection, table.data(), VW_RTN_STREAM_SECTION, "VwStreamSection", path);
        take(routines_.streamRead, table.data(), VW_RTN_STREAM_READ, "VwStreamRead", path);
        take(routines_.streamTell, table.data(), VW_RTN_STREAM_TELL, "VwStreamTell", path);
        take(routines_.streamSeek, table.data(), VW_RTN_STREAM_SEEK, "VwStreamSeek", path);
        take(routines_.getInfo, table.data(), VW_RTN_GET_INFO, "VwGetInfo", path);
        take(routines_.getData, table.data(), VW_RTN_GET_DATA, "VwGetData", path);
        take(routines_.setData, table.data(), VW_RTN_SET_DATA, "VwSetData", path);
        take(routines_.localUp, table.data(), VW_RTN_LOCAL_UP, "VwLocalUp", path);
        take(routines_.localDown, table.data(), VW_RTN_LOCAL_DOWN, "VwLocalDown", path);
        take(routines_.allocProc, table.data(), VW_RTN_ALLOC_PROC, "VwAllocProc", path);
        take(routines_.freeProc, table.data(), VW_RTN_FREE_PROC, "VwFreeProc", path);
        take(routines_.setUser, table.data(), VW_RTN_SET_USER, "VwSetUser", path);
        take(routines_.setSoRtn, table.data(), VW_RTN_SET_SO_RTN, "VwSetSoRtn", path);
        uint16_t size = 0;
        if (routines_.getInfo(&size, 2) != 1 || size == 0)
            throw ModuleError(path + ": does not report the size of its saved state");
        saveSize_ = size;
        version_ = version_marker(handle_);
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

Module::~Module() { dlclose(handle_); }

} // namespace kq
