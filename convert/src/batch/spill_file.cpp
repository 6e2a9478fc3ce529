/*
 * Makes scratch storage that lives as long as its descriptor, trying an unnamed file first and
 * falling back to a briefly named one only when unnamed files are refused.
 */
#include <fcntl.h>

#include "file_names.h"
#include "spill_file.h"
#include "kq/support/temp_file.h"
#include "temp_names.h"

namespace kq::convert::detail {

using kq::support::temp_dir;
using kq::support::unnamed_temp_file;

Fd unnamed_spill_file() {
    const std::string dir = temp_dir();
    Fd folder = open_folder(dir);
    if (folder.get() < 0) throw std::system_error(errno, std::generic_category(), dir);
    int fd = open_unnamed(folder.get(), 0600);
    if (fd >= 0) return Fd(fd);
    if (!unnamed_files_refused(errno)) throw std::system_error(errno, std::generic_category(), dir);
    for (;;) {
        const std::string name = hidden_name();
        // Registered before the file exists, so that a signal arriving right after openat already
        // finds the name to remove.
        TempName registered(folder.get(), name);
        fd = ::openat(folder.get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        // The name was taken, so another one is tried.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) throw std::system_error(errno, std::generic_category(), dir);
        ::unlinkat(folder.get(), name.c_str(), 0);
        return Fd(fd);
    }
}

} // namespace kq::convert::detail
