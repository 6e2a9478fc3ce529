// A file that appears at its path only when committed, whole: it is written
// as an unnamed file in the target's folder (or, where the file system
// cannot, under a short hidden name there, removed on a signal once
// remove_temp_names_on_signals() is installed) and linked or renamed into
// place. A file with several links is instead rewritten in place on commit,
// so that the links stay. Destroyed uncommitted, it leaves nothing behind.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "kq/support/fd.h"
#include "kq/support/temp_names.h"

namespace kq::support {

// How the file replaces an existing one.
struct Replacing {
    mode_t mode = 0;         // the old file's permissions; 0: a new file (0666 less the umask)
    uid_t owner = uid_t(-1); // kept when root; -1: not changed
    gid_t group = gid_t(-1);
    bool inPlace = false;    // more than one link: rewrite the file itself on commit
};

// What replacing the regular file `st` describes keeps: its mode, for root
// its owner and group, and its links.
Replacing replacing_file(const struct ::stat& st);

// New files get 0666 less the process's umask, read once: here, or at the
// first new file. It is read from /proc, which leaves the umask as it is
// for the other threads meanwhile; a program that changes its umask later
// calls this first.
void remember_umask();

class AtomicFile {
public:
    // A new file at `path`. Throws FileError naming the path when it cannot
    // be created.
    explicit AtomicFile(const std::string& path);
    // `base` inside the open folder `folder` (taken over); `shownPath` for
    // messages. Throws FileError.
    AtomicFile(Fd folder, std::string base, std::string shownPath, const Replacing& replacing);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return shown_; }
    // Flushes what was written to the disk before commit(), for a file that
    // must survive a crash whole. Throws FileError.
    void sync();
    // Puts the file in place, replacing what was there. Throws FileError.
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

} // namespace kq::support
