/*
 * Opens scratch files that disappear with their last descriptor, so a caller owns only that
 * descriptor and has no path to delete.
 */
#include "temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kq::convert::detail {

std::string temp_dir() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return env != nullptr && *env != '\0' ? env : "/tmp";
}

int unnamed_temp_file(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // O_TMPFILE is not supported by every file system.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string pattern = dir + "/kq-convert-XXXXXX";
    // mkostemp fills in the X's in place, so unlink gets the real name.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

} // namespace kq::convert::detail
