// What the batch's files share: names in folders, short hidden names, the
// unnamed files of O_TMPFILE and failures named by their path.
#pragma once

#include <sys/stat.h>

#include <string>

#include "atomic_file.h"
#include "writer.h"

namespace kq::convert::detail {

// The folder of a path ("." without one) and its last part.
std::string folder_of(const std::string& path);
std::string base_of(const std::string& path);
// A short hidden name that no other file of this process uses.
std::string hidden_name();
// Throws OutputError "PATH: WHAT: the errno's text".
[[noreturn]] void fail_output(const std::string& path, const char* what, int err);
// The errors of a file system that has no unnamed files.
bool unnamed_files_refused(int err);
// An unnamed file in the open folder, or -1 with errno set (EOPNOTSUPP
// when named temporaries are asked for).
int open_unnamed(int folder, mode_t mode);
Fd open_folder(const std::string& path);
// How an output replaces the file described by `st`.
Replacing replacing_file(const struct stat& st);

} // namespace kq::convert::detail
