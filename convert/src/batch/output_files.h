// Files a batch writes: unnamed temporary files, outputs that appear whole
// or not at all, an output file to whatever its path names, and the output
// folder that no output leaves.
#pragma once

#include <sys/types.h>

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "temp_names.h"
#include "writer.h"

namespace kq::convert::detail {

// An open descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// A temporary file without a name (in temp_dir()), open for reading and
// writing; it vanishes with its descriptor. Where the file system has no
// unnamed files, a hidden name is made, removed at once and on a signal
// meanwhile. Throws std::system_error naming the folder.
Fd unnamed_spill_file();

// Hands the whole content of fd, from its start, to `chunk` piece by piece.
// Throws std::system_error naming `name` when reading fails.
template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk);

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

// Where -o sends the output. A regular file (also the one a symbolic link
// names, the link staying) is replaced atomically, keeping its mode and, for
// root, its owner; anything else (a device, a FIFO, a socket, standard
// output by any name) is written through as it is.
class OutputTarget {
public:
    // Throws OutputError naming the path.
    explicit OutputTarget(const std::string& path);
    int fd() const { return file_ ? file_->fd() : through_.get(); }
    // A replaced file appears; a written-through one has nothing to do.
    void commit() {
        if (file_) file_->commit();
    }

private:
    std::unique_ptr<AtomicFile> file_;
    Fd through_;
};

// The --output-dir folder: each output is created below it by folders
// opened one by one without following symbolic links, so none lands
// outside, whatever links inside point to. DIR itself may be a link. DIR is
// created with the first output.
class OutputTree {
public:
    explicit OutputTree(std::string dir) : dir_(std::move(dir)) {}
    // An output at `relative` (folders separated by '/') below DIR, named
    // `shownPath` in messages. Throws OutputError.
    std::unique_ptr<AtomicFile> create(const std::string& relative, const std::string& shownPath);

private:
    int root();

    std::string dir_;
    std::mutex mutex_;
    Fd root_;
};

// The file mode new outputs get: 0666 less the process's umask, read once
// (from /proc, which does not change it for the other threads meanwhile).
mode_t output_mode();

template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk) {
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), name);
        if (n == 0) return;
        chunk(std::string_view(buffer, std::size_t(n)));
        at += n;
    }
}

} // namespace kq::convert::detail
