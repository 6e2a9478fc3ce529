// Output files that appear whole or not at all.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "fd.h"
#include "temp_names.h"

namespace kq::convert::detail {

// How an output replaces an existing file.
struct Replacing {
    mode_t mode = 0;        // the old file's permissions; 0: a new file (0666 less the umask)
    uid_t owner = uid_t(-1); // kept when root; -1: not changed
    gid_t group = gid_t(-1);
    bool inPlace = false;   // more than one link: rewrite the file itself on commit
};

// An output file that appears at its path only when committed, whole: it is
// written as an unnamed file in the target's folder (or, where the file
// system cannot, under a short hidden name there) and linked or renamed into
// place. A file with several links is instead rewritten in place on commit,
// so that the links stay. Destroyed uncommitted, it leaves nothing behind.
class AtomicFile {
public:
    // Throws OutputError naming the path when the file cannot be created.
    explicit AtomicFile(std::string path);
    // `base` inside the open folder `folder` (taken over); `shownPath` for messages.
    AtomicFile(Fd folder, std::string base, std::string shownPath, const Replacing& replacing);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return shown_; }
    // Puts the file in place, replacing what was there. Throws OutputError.
    void commit();

private:
    void create_named();
    void copy_into(int target);

    Fd folder_;
    std::string base_;
    std::string shown_;
    Replacing replacing_;
    std::string tempName_; // empty while the file has no name
    std::unique_ptr<TempName> registered_;
    Fd fd_;
};

// The file mode new outputs get: 0666 less the process's umask, read once
// (from /proc, which does not change it for the other threads meanwhile).
mode_t output_mode();

} // namespace kq::convert::detail
