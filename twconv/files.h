// Files twconv writes: unnamed temporary files (standard input kept for
// reading, outputs of a batch waiting for their turn) and outputs that
// appear whole or not at all.
#pragma once

#include <sys/types.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace twconv {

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

// A temporary file without a name (in $TMPDIR or /tmp), open for reading
// and writing; it vanishes with its descriptor. Throws std::system_error.
Fd unnamed_temp_file();

// Hands the whole content of fd, from its start, to `chunk` piece by piece.
// Throws std::system_error naming `name` when reading fails.
template <typename Chunk>
void read_whole(int fd, const std::string& name, Chunk&& chunk);

// An output file that appears at its path only when committed, whole: it is
// written as an unnamed file in the target's folder (or, where the file
// system cannot, under a hidden temporary name) and linked or renamed into
// place. Destroyed uncommitted, it leaves nothing behind.
class AtomicFile {
public:
    // Throws OutputError naming the path when the file cannot be created.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // Puts the file in place, replacing what was there. Throws OutputError.
    void commit();

private:
    std::string path_;
    std::string tempName_; // empty while the file has no name
    Fd fd_;
};

// The file mode new outputs get (0666 less the umask); read once, early.
void remember_umask();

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

} // namespace twconv
