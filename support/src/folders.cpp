/*
 * Splits a path at its last slash and opens folders: "a/b" gives "a" and "b", "/x" gives "/" and
 * "x", and "a/" gives "a" and an empty last part.
 */
#include "kq/support/folders.h"

#include <fcntl.h>

namespace kq::support {

std::string folder_of(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Fd open_folder(const std::string& path) { return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

} // namespace kq::support
