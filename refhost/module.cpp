// Loading a filter module: dlopen, the routine table, the saved-state size.
#include "kq/module.h"

#include <dlfcn.h>

#include <array>
#include <string>

#include "kq/error.h"

namespace kq {

namespace {

// Loads a filter module and collects the entry points that documents are driven through. The
// constructor opens the library, lets VwGetRtns fill a table, takes the driven entries from it,
// and only then can ask getInfo, one of those entries, for the saved-state size. Loader failures
// and unusable tables become ModuleError.
std::string loader_text() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown loader error";
}

void* find(void* handle, const std::string& path, const char* name) {
    // Discards any earlier loader error, so the text reported below belongs to this lookup.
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
    // A missing marker is not an error; the version is then empty.
    if (variable == nullptr || *variable == nullptr) return {};
    const char* text = *variable;
    return text[0] == '\0' ? std::string(text + 1) : std::string(text);
}

} // namespace

std::string Module::default_path() {
    Dl_info info{};
    // Looks up the library containing this very function, which gives the directory to search.
    if (dladdr(reinterpret_cast<void*>(&Module::default_path), &info) == 0
        || info.dli_fname == nullptr)
        return "libkq_tw.so";
    std::string self = info.dli_fname;
    std::string::size_type slash = self.rfind('/');
    // The slash is kept: "/opt/lib/libkq_host.so" gives "/opt/lib/libkq_tw.so". Without one, the
    // bare name is left to dlopen's own search.
    return slash == std::string::npos ? "libkq_tw.so" : self.substr(0, slash + 1) + "libkq_tw.so";
}

Module::Module(const std::string& path) : path_(path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw ModuleError("cannot load " + path + ": " + loader_text());
    try {
        auto getRtns = reinterpret_cast<decltype(&::VwGetRtns)>(find(handle_, path, "VwGetRtns"));
        // Starts zeroed, so an entry the module does not fill stays null and take rejects it.
        std::array<void*, kTableEntries> table{};
        getRtns(table.data(), kInterfaceVersion);
#define KQ_TAKE(name, member, entry, version, driven, ...)                                        \
    KQ_IF_DRIVEN(driven)(take(routines_.member, table.data(), KQ_ENTRY_INDEX(entry), #name, path);)
        KQ_ENTRY_POINTS(KQ_TAKE)
#undef KQ_TAKE
        uint16_t size = 0;
        if (routines_.getInfo(&size, 2) != 1 || size == 0)
            throw ModuleError(path + ": does not report the size of its saved state");
        saveSize_ = size;
        version_ = version_marker(handle_);
    } catch (...) {
        // The destructor will not run for a constructor that throws, so the handle is closed here.
        dlclose(handle_);
        throw;
    }
}

Module::~Module() { dlclose(handle_); }

} // namespace kq
