// Temporary files without a name, for copies of inputs and for outputs or
// bodies that outgrow memory: nothing to clean up, whatever happens.
#pragma once

#include <string>

namespace kq::convert::detail {

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temp_dir();

// A file in `dir` without a name, open for reading and writing, that
// vanishes with its descriptor. Where the file system has no unnamed files,
// a named one is made and removed at once. -1 with errno set when neither
// can be made.
int unnamed_temp_file(const std::string& dir);

} // namespace kq::convert::detail
