// A filter module loaded by path, with the entry points of its routine table.
#ifndef KQ_MODULE_H
#define KQ_MODULE_H

#include <cstdint>
#include <string>

#include "host/filter_entry.h"

namespace kq {

// The entry points a host drives documents with (the list's entries marked
// "driven"), as VwGetRtns hands them out.
struct Routines {
#define KQ_ROUTINES_FIELD(name, member, entry, version, driven, ...)                               \
    KQ_IF_DRIVEN(driven)(decltype(&::name) member;)
    KQ_ENTRY_POINTS(KQ_ROUTINES_FIELD)
#undef KQ_ROUTINES_FIELD
};

// One loaded module. Loading opens the library (RTLD_NOW | RTLD_LOCAL),
// calls VwGetRtns with interface version 30 and asks VwGetInfo for the size
// of the saved decoding state. After construction the object is read-only:
// any number of threads may open documents on it at the same time. It must
// outlive every Document opened on it.
class Module {
public:
    // The interface version passed to VwGetRtns, and the table size given.
    static constexpr uint16_t kInterfaceVersion = 30;
    static constexpr int kTableEntries = 40; // at least VW_RTNS_MIN_ENTRIES

    // libkq_tw.so in the directory that holds libkq_host.so itself.
    static std::string default_path();

    // Throws ModuleError, with the loader's text, when the library cannot be
    // opened, lacks VwGetRtns, leaves an entry point out of its table or
    // does not report the size of its saved state.
    explicit Module(const std::string& path = default_path());
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const Routines& routines() const noexcept { return routines_; }
    const std::string& path() const noexcept { return path_; }
    // Bytes at the start of each record that make up the decoding state
    // (VwGetInfo type 2): what a bookmark copies.
    uint32_t save_size() const noexcept { return saveSize_; }
    // The module's version marker (the text after the empty string that its
    // exported `version` points to); empty for a module that exports none.
    // A bookmark's byte form carries it.
    const std::string& version() const noexcept { return version_; }

private:
    std::string path_;
    void* handle_ = nullptr;
    Routines routines_{};
    uint32_t saveSize_ = 0;
    std::string version_;
};

} // namespace kq

#endif
