// The exceptions the reference host throws when a module cannot be used or
// a bookmark's byte form cannot be resumed.
#ifndef KQ_ERROR_H
#define KQ_ERROR_H

#include <stdexcept>
#include <string>

namespace kq {

// A module that cannot be loaded or lacks an entry point; the message names
// the library and carries the dynamic loader's own text. Failures of the
// operating system on input files are std::system_error instead.
class ModuleError : public std::runtime_error {
public:
    explicit ModuleError(const std::string& what) : std::runtime_error(what) {}
};

// A bookmark's byte form that cannot be resumed: damaged, cut short, or
// written by another module version or for a saved state of another size.
class BookmarkError : public std::runtime_error {
public:
    explicit BookmarkError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace kq

#endif
