// The HostFile entries of InputFile, and its fd and memory variants.
#include "kq/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kq {

// The functions the module calls through the HostFile record.
struct InputFileEntries {
    static InputFile& self(HostFile* file) {
        // HostFile is the first member of the standard-layout Binding.
        return *reinterpret_cast<InputFile::Binding*>(file)->self;
    }
    static int32_t read(HostFile* f, void* buf, uint32_t size, uint32_t* count) {
        return self(f).read(buf, size, count);
    }
    static int32_t seek(HostFile* f, uint16_t origin, int64_t offset) {
        return self(f).seek(origin, offset);
    }
    static int32_t tell(HostFile* f, uint32_t* pos) {
        uint64_t p = self(f).pos_;
        *pos = static_cast<uint32_t>(p);
        // The low 32 bits are stored even on failure: position 4294967296 stores 0 and returns -1.
        return p <= UINT32_MAX ? 0 : -1;
    }
    static int32_t get_info(HostFile*, uint32_t code, void*) {
        return code == HOSTFILE_INFO_NO_64BIT ? 0 : -1;
    }
    static int32_t tell64(HostFile* f, uint64_t* pos) {
        *pos = self(f).pos_;
        return 0;
    }
};

InputFile::InputFile() : binding_{{}, this} {
    binding_.file.read = &InputFileEntries::read;
    binding_.file.seek = &InputFileEntries::seek;
    binding_.file.tell = &InputFileEntries::tell;
    binding_.file.getInfo = &InputFileEntries::get_info;
    set_64bit(true);
}

void InputFile::set_64bit(bool offered) noexcept {
    // One function serves both the Seek and Seek64 slots, since its offset is already 64 bits
    // wide.
    binding_.file.seek64 = offered ? &InputFileEntries::seek : nullptr;
    binding_.file.tell64 = offered ? &InputFileEntries::tell64 : nullptr;
}

int32_t InputFile::read(void* buf, uint32_t size, uint32_t* count) {
    *count = 0;
    if (maxRead_ != 0 && size > maxRead_) size = maxRead_;
    int64_t got = read_at(pos_, buf, size);
    if (got < 0) {
        // Keeps the first failure only; EIO stands in for a zero errno, so read_error() cannot
        // report success after a failed read.
        if (readError_ == 0) readError_ = errno != 0 ? errno : EIO;
        return -1;
    }
    *count = static_cast<uint32_t>(got);
    // Moves by the bytes delivered, not those requested, so the next Read continues right after a
    // short one. A failed Read leaves the position alone.
    pos_ += static_cast<uint64_t>(got);
    bytesRead_ += static_cast<uint64_t>(got);
    return 0;
}

int32_t InputFile::seek(uint16_t origin, int64_t offset) {
    int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(pos_); break;
    case 2: base = length(); break;
    default: return -1;
    }
    if (base < 0) return -1;
    // Tests the range before adding. With base 10, offset -10 reaches 0 and -11 is refused. A
    // target past the end is accepted, and a Read there delivers 0 bytes.
    if (offset < 0 ? base < -offset : offset > INT64_MAX - base) return -1;
    pos_ = static_cast<uint64_t>(base + offset);
    return 0;
}

FdFile::~FdFile() {
    if (owned_) ::close(fd_);
}

std::unique_ptr<FdFile> FdFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
    struct stat st {};
    // The error is kept in a variable because close may overwrite errno before the throw. The
    // lseek moves nothing; it fails on descriptors without a position, such as pipes.
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (::lseek(fd, 0, SEEK_CUR) < 0) err = errno;
    if (err != 0) {
        ::close(fd);
        throw std::system_error(err, std::generic_category(), path);
    }
    return std::make_unique<FdFile>(fd, true);
}

int64_t FdFile::read_at(uint64_t offset, void* buf, uint32_t size) {
    // Requests of a whole block or more go straight to the caller's buffer, leaving the cached
    // blocks as they are.
    if (size >= kBlockSize) return pread_at(offset, buf, size);
    auto* out = static_cast<unsigned char*>(buf);
    uint32_t done = 0;
    // A request may cross blocks: 200 bytes at offset 131000 take 72 from the first block and 128
    // from the next, which starts at 131072.
    while (done < size) {
        const Block* block = block_at(offset + done);
        // A failure after some bytes is reported by the next Read.
        if (block == nullptr) return done > 0 ? int64_t{done} : -1;
        auto from = static_cast<uint32_t>(offset + done - block->start);
        // After a short last block is used up, the next pass finds the same block with from equal
        // to its size and stops here.
        if (from >= block->size) break; // the end of the file
        uint32_t n = std::min(size - done, block->size - from);
        std::memcpy(out + done, block->bytes.get() + from, n);
        done += n;
    }
    return done;
}

const FdFile::Block* FdFile::block_at(uint64_t offset) {
    // The block that covers offset, else the least recently used one, to the front.
    Block* used = std::find_if(blocks_, blocks_ + kBlocks - 1,
                               [&](const Block& b) { return b.covers(offset); });
    // Moves the chosen block to the front and shifts those before it back by one: a hit at index 2
    // turns order 0,1,2,3 into 2,0,1,3.
    std::rotate(blocks_, used, used + 1);
    Block& block = blocks_[0];
    if (block.covers(offset)) return &block;
    // Cleared before the buffer is overwritten, so a fill that fails midway leaves a block that
    // matches no offset.
    block.filled = false;
    if (!block.bytes) block.bytes = CachedBlock::take(kBlockSize);
    if (!block.bytes) {
        errno = ENOMEM;
        return nullptr;
    }
    // Rounds down to a block boundary: offset 300000 gives 262144.
    block.start = offset - offset % kBlockSize;
    block.size = 0;
    // A short pread alone does not prove the end of the file; only a count of 0 does. read_at
    // relies on this when it takes a partly filled block for the last one.
    while (block.size < kBlockSize) { // until full or the end of the file
        int64_t got = pread_at(block.start + block.size, block.bytes.get() + block.size,
                               kBlockSize - block.size);
        if (got < 0) return nullptr;
        if (got == 0) break;
        block.size += static_cast<uint32_t>(got);
    }
    block.filled = true;
    return &block;
}

int64_t FdFile::pread_at(uint64_t offset, void* buf, uint32_t size) {
    // off_t is signed, so an offset beyond its range is answered as the end of the file instead of
    // turning negative in the cast.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    for (;;) {
        ssize_t got = ::pread(fd_, buf, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}

int64_t FdFile::length() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

int64_t MemoryFile::read_at(uint64_t offset, void* buf, uint32_t size) {
    // Also keeps the subtraction below from wrapping around.
    if (offset >= size_) return 0;
    std::size_t n = size_ - static_cast<std::size_t>(offset);
    if (n > size) n = size;
    std::memcpy(buf, data_ + offset, n);
    return static_cast<int64_t>(n);
}

} // namespace kq
