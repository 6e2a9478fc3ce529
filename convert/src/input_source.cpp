#include "input_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "kq/support/fd.h"
#include "kq/support/temp_file.h"
#include "kq/support/write_all.h"

namespace kq::convert::detail {

namespace {

using kq::support::Fd;

[[noreturn]] void fail(const std::string& name, int err) {
    throw InputFailure(Status::InputError, name + ": " + std::strerror(err));
}

// The limit an input of `size` bytes (or, for a copy, at least that many)
// breaks, if any: the caller's limit where it is below the format's.
void check_size(uint64_t size, uint64_t maxBytes, const std::string& name) {
    if (maxBytes < kFormatMaxBytes && size > maxBytes)
        throw InputFailure(Status::InputTooLarge,
                           name + ": larger than the input limit of " + std::to_string(maxBytes)
                               + " bytes");
    if (size >= kFormatMaxBytes)
        throw InputFailure(Status::FormatTooLarge, name + ": too large for the format (4 GiB)");
}

// The most a copy may take of the space free in dir: nine tenths, so that a
// copy never fills the file system.
uint64_t spool_room(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) return UINT64_MAX;
    return uint64_t(vfs.f_bavail) * vfs.f_frsize / 10 * 9;
}

// The bytes of a file that can be positioned, hashed in the order the module
// reads them; its first block read for the head stays in the read-ahead
// blocks, where the module's first reads find it.
class HashedFdFile final : public kq::FdFile {
public:
    HashedFdFile(int fd, bool owned, InputHash* hash) noexcept : FdFile(fd, owned), hash_(hash) {}

    std::string head(uint64_t size, const std::string& name) {
        std::string bytes(std::size_t(std::min<uint64_t>(size, kHeadBytes)), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const int64_t n = read_at(done, bytes.data() + done, uint32_t(bytes.size() - done));
            if (n < 0) fail(name, errno);
            if (n == 0) break;
            done += std::size_t(n);
        }
        bytes.resize(done);
        return bytes;
    }

    // Hashes from the furthest byte hashed to the end, past the read-ahead
    // blocks.
    void hash_rest(const std::string& name) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::pread(fd(), buffer, sizeof buffer, off_t(hash_->hashed()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(name, errno);
            if (n == 0) return;
            hash_->offer(hash_->hashed(), buffer, std::size_t(n));
        }
    }

protected:
    int64_t read_at(uint64_t offset, void* buf, uint32_t size) override {
        const int64_t n = FdFile::read_at(offset, buf, size);
        if (n > 0 && hash_ != nullptr) hash_->offer(offset, buf, std::size_t(n));
        return n;
    }

private:
    InputHash* hash_;
};

std::unique_ptr<InputHash> hash_if(bool hash) {
    return hash ? std::make_unique<InputHash>() : nullptr;
}

// Copies a stream into an unnamed temporary file, up to the limit; the
// head and the hash are taken from the copy's bytes.
OpenedInput spool(int fd, const std::string& name, uint64_t maxBytes, bool hash) {
    OpenedInput opened;
    opened.hash = hash_if(hash);
    const std::string dir = kq::support::temp_dir();
    Fd temp(kq::support::unnamed_temp_file(dir));
    if (temp.get() < 0)
        throw InputFailure(Status::InputError, name + ": cannot keep a copy in " + dir + ": " + std::strerror(errno));
    // One byte more than may be taken shows that the input is over it.
    const uint64_t cap = std::min(maxBytes, kFormatMaxBytes - 1);
    const uint64_t room = spool_room(dir);
    uint64_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        std::size_t want = sizeof buffer;
        if (cap + 1 - total < want) want = std::size_t(cap + 1 - total);
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(name, errno);
        if (n == 0) break;
        if (opened.hash) opened.hash->offer(total, buffer, std::size_t(n));
        if (opened.head.size() < kHeadBytes)
            opened.head.append(buffer, std::min(std::size_t(n), kHeadBytes - opened.head.size()));
        total += uint64_t(n);
        check_size(total, maxBytes, name);
        if (total > room)
            throw InputFailure(Status::InputError,
                               name + ": cannot keep a copy in " + dir + ": not enough free space");
        if (const int err = kq::support::write_all(temp.get(), std::string_view(buffer, std::size_t(n))))
            throw InputFailure(Status::InputError,
                               name + ": cannot keep a copy in " + dir + ": " + std::strerror(err));
    }
    opened.file = std::make_unique<kq::FdFile>(temp.release(), true);
    opened.size = total;
    return opened;
}

// A descriptor that can be positioned is read in place; another is copied.
// `owner`, when given, holds fd and hands it to the file.
OpenedInput open_descriptor(int fd, Fd* owner, const std::string& name, uint64_t maxBytes, bool hash) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(name, errno);
    if (S_ISDIR(st.st_mode)) fail(name, EISDIR);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        off_t size = S_ISREG(st.st_mode) ? st.st_size : ::lseek(fd, 0, SEEK_END);
        if (size < 0) fail(name, errno);
        check_size(uint64_t(size), maxBytes, name);
        OpenedInput opened;
        opened.hash = hash_if(hash);
        auto file = std::make_unique<HashedFdFile>(fd, owner != nullptr, opened.hash.get());
        if (owner != nullptr) owner->release();
        opened.size = uint64_t(size);
        opened.regularFd = S_ISREG(st.st_mode) ? fd : -1;
        opened.head = file->head(opened.size, name);
        if (opened.hash) opened.hashRest = [f = file.get(), name] { f->hash_rest(name); };
        opened.file = std::move(file);
        return opened;
    }
    return spool(fd, name, maxBytes, hash);
}

} // namespace

std::string input_name(const Input& input) {
    if (!input.name.empty()) return input.name;
    switch (input.kind) {
    case Input::Kind::Fd: return "fd " + std::to_string(input.descriptor);
    case Input::Kind::Bytes: return "memory";
    case Input::Kind::Path: break;
    }
    return input.pathName == "-" ? "stdin" : input.pathName;
}

std::string input_digest(OpenedInput& input) {
    if (!input.hash) return {};
    if (input.hashRest && input.hash->hashed() < input.size) input.hashRest();
    return input.hash->hex();
}

OpenedInput open_input(const Input& input, const std::string& name, uint64_t maxBytes, bool hash) {
    switch (input.kind) {
    case Input::Kind::Bytes: {
        if (input.data == nullptr && input.size != 0)
            throw InputFailure(Status::BadOptions, name + ": the bytes are a null pointer ("
                                                       + std::to_string(input.size) + " bytes)");
        check_size(input.size, maxBytes, name);
        OpenedInput opened;
        opened.file = std::make_unique<kq::MemoryFile>(input.data, input.size);
        opened.size = input.size;
        const auto* bytes = static_cast<const char*>(input.data);
        opened.head.assign(bytes, std::min(input.size, kHeadBytes));
        // Bytes in memory are hashed whole, once.
        opened.hash = hash_if(hash);
        if (opened.hash) opened.hash->offer(0, bytes, input.size);
        return opened;
    }
    case Input::Kind::Fd: return open_descriptor(input.descriptor, nullptr, name, maxBytes, hash);
    case Input::Kind::Path: break;
    }
    const bool stdinput = input.pathName == "-";
    Fd fd(stdinput ? ::dup(STDIN_FILENO) : ::open(input.pathName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail(name, errno);
    return open_descriptor(fd.get(), &fd, name, maxBytes, hash);
}

void check_unchanged(const OpenedInput& input, const std::string& name) {
    if (input.regularFd < 0) return;
    struct stat st {};
    if (::fstat(input.regularFd, &st) != 0) fail(name, errno);
    if (uint64_t(st.st_size) != input.size) throw InputFailure(Status::InputError, name + ": changed while read");
}

} // namespace kq::convert::detail
