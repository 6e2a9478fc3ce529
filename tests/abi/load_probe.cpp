// Loads libkq_tw.so from the path given, as a host does (dlopen RTLD_NOW),
// and checks what the loader made of it: every export found, the host
// library taken from the module's own folder, the exported data in memory
// that cannot be written. Exit 0 when all holds, 1 otherwise.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kExports[] = {
    "VwGetRtns", "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell",
    "VwStreamSeek", "VwGetInfo", "VwGetData", "VwSetData", "VwLocalUp", "VwLocalDown",
    "VwAllocProc", "VwFreeProc", "VwSetUser", "VwSetSoRtn", "VwStreamClose",
    "VwStreamReadRecord", "VwDoSpecial", "VwGetSectionDataFunc", "VwSetSectionDataFunc",
    "SODummy", "TwInit", "VwTwOverlayId", "version"};

// Counted rather than acted on at once, so that one run reports every check that fails after
// loading.
int failures = 0;

void fail(const std::string& what) {
    std::fprintf(stderr, "load_probe: %s\n", what.c_str());
    ++failures;
}

// "out/libkq_tw.so" gives "out"; a bare file name gives ".".
std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The folder the loader took libkq_host.so from, or "" when it is not loaded.
std::string loaded_host_folder() {
    std::string folder;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            // Objects listed without a slash, such as the main program with its empty name, are
            // passed over.
            const char* base = std::strrchr(name, '/');
            if (base != nullptr && std::strcmp(base + 1, KQ_HOST_SONAME) == 0)
                *static_cast<std::string*>(out) = folder_of(name);
            // Zero keeps dl_iterate_phdr walking through the remaining objects.
            return 0;
        },
        &folder);
    return folder;
}

// True when the bytes [address, address + size) lie in mappings without write permission.
bool read_only(const void* address, size_t size) {
    auto first = reinterpret_cast<uintptr_t>(address);
    // The last byte itself, since the end of a mapping is exclusive: 80 bytes from 0x1000 end at
    // 0x104f, which fits a mapping up to 0x1050. The size must not be 0.
    uintptr_t last = first + size - 1;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        uintptr_t from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        uintptr_t to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        // The permissions read like "r--p", with the write flag second. One mapping must hold the
        // whole range; a range that spans two falls through to false.
        if (first >= from && last < to) return perms[1] != 'w';
    }
    return false;
}

// Links and relative parts are resolved so that two spellings of one folder compare equal. A path
// that cannot be resolved comes back unchanged, so the empty folder of a host library that is not
// loaded stays empty and differs from the module's.
std::string real_folder(const std::string& path) {
    char resolved[4096];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_probe PATH-TO-libkq_tw.so\n");
        return 2;
    }
    std::string modulePath = argv[1];
    // This has to come before dlopen: a host library already in the process would be reused, and
    // its folder would say nothing about where the module makes the loader look.
    if (!loaded_host_folder().empty()) fail("libkq_host.so is loaded before the module");

    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        fail(std::string("dlopen failed: ") + dlerror());
        return 1;
    }
    for (const char* name : kExports) {
        if (dlsym(handle, name) == nullptr) fail(std::string("no export ") + name);
    }

    std::string hostFolder = loaded_host_folder();
    if (real_folder(hostFolder) != real_folder(folder_of(modulePath)))
        fail("libkq_host.so came from '" + hostFolder + "', not from the module's folder");

    // Null results were already reported by the export loop, so the checks below only skip them.
    const void* twInit = dlsym(handle, "TwInit");
    const void* overlayId = dlsym(handle, "VwTwOverlayId");
    const char* const* version = static_cast<const char* const*>(dlsym(handle, "version"));
    if (twInit != nullptr && !read_only(twInit, 80)) fail("TwInit is writable");
    if (overlayId != nullptr && !read_only(overlayId, 360)) fail("VwTwOverlayId is writable");
    if (version != nullptr) {
        // The pointer and the text it points to are separate memory, so each is checked.
        if (!read_only(version, sizeof *version)) fail("version is writable");
        if (!read_only(*version, 28)) fail("the bytes version points to are writable");
    }

    auto getInfo = reinterpret_cast<int32_t (*)(void*, uint16_t)>(dlsym(handle, "VwGetInfo"));
    uint16_t saveSize = 0;
    // The order of the tests matters: a null entry is never called, and saveSize is compared only
    // after the call has filled it.
    if (getInfo == nullptr || getInfo(&saveSize, 2) != 1 || saveSize != 1096)
        fail("VwGetInfo type 2 does not answer 1096");

    return failures == 0 ? 0 : 1;
}
