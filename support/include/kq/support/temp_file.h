// Temporary files without a name, for copies of inputs and for outputs or
// bodies that outgrow memory: nothing to clean up, whatever happens. Where
// the file system has no unnamed files, a file is made under a short hidden
// name (registered with temp_names.h while it has it) and removed at once.
#pragma once

#include <sys/types.h>

#include <string>

namespace kq::support {

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temp_dir();

// A file in `dir` without a name, open for reading and writing, that
// vanishes with its descriptor. -1 with errno set when none can be made.
int unnamed_temp_file(const std::string& dir);

// The parts of the above that atomic_file.cpp uses too.
// A file without a name in the open folder `folder`; -1 with errno set.
// TWCONV_NAMED_TEMPORARIES in the environment, or use_named_temporaries(true),
// makes it fail as on a file system without unnamed files (for tests of the
// named way).
int open_unnamed(int folder, mode_t mode);
void use_named_temporaries(bool named);
// Whether open_unnamed's errno says the file system has no unnamed files.
bool unnamed_files_refused(int err);
// A short hidden name that no other file of this process uses
// (".PROGRAM-PID-N"): it never makes a legal output name too long.
std::string hidden_name();

} // namespace kq::support
