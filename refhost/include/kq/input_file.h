// Host files: the HostFile record the module reads a document through, over
// a file descriptor or over bytes in memory.
#ifndef KQ_INPUT_FILE_H
#define KQ_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/host_file.h"
#include "kq/cached_block.h"

namespace kq {

// The common part: a read position of its own, Read/Seek/Tell with honest
// results (Read delivers what it can, 0 bytes at the end; Seek fails on a
// negative target; Tell fails when the position does not fit 32 bits), and
// GetInfo(24) answering 0, so that the module positions with the 64-bit
// entries. The object must stay where it is while a document uses it.
class InputFile {
public:
    virtual ~InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // What VwLocalUp receives.
    HostFile* host_file() noexcept { return &binding_.file; }

    // At most this many bytes per Read, to exercise short reads; 0: no limit.
    void set_max_read(uint32_t bytes) noexcept { maxRead_ = bytes; }
    // Whether Seek64/Tell64 are offered (and GetInfo(24) answers 0): the
    // default. Without them the module positions with Seek/Tell alone.
    void set_64bit(bool offered) noexcept;

    uint64_t position() const noexcept { return pos_; }
    // Bytes delivered by Read so far.
    uint64_t bytes_read() const noexcept { return bytesRead_; }
    // errno of the first Read that failed, 0 while none has. The module takes
    // a failed Read for the end of input, so a host checks this after reading.
    int read_error() const noexcept { return readError_; }

protected:
    InputFile();
    // Up to size bytes from offset into buf: the count (0 at the end), or -1
    // with errno set.
    virtual int64_t read_at(uint64_t offset, void* buf, uint32_t size) = 0;
    // The length in bytes, or -1 with errno set.
    virtual int64_t length() = 0;

private:
    friend struct InputFileEntries;
    int32_t read(void* buf, uint32_t size, uint32_t* count);
    int32_t seek(uint16_t origin, int64_t offset);

    // HostFile first, so the entries find their object from the record.
    struct Binding {
        HostFile file;
        InputFile* self;
    } binding_;
    uint64_t pos_ = 0;
    uint64_t bytesRead_ = 0;
    uint32_t maxRead_ = 0;
    int readError_ = 0;
};

// A file descriptor that can be positioned (a regular file or block device):
// read with pread at the object's own position, so the descriptor's offset
// is never used and one descriptor may serve several objects.
//
// Reads smaller than a block are served from a few read-ahead blocks: file
// extents of kBlockSize bytes at multiples of kBlockSize, each filled by one
// pread and the least recently used one refilled. They follow the text and
// keep the layout table at the end of the document, which the module goes
// back to at every layout. A Read delivers what a pread of its size would
// (short only at the end of the file), so the bytes must not change while
// they are read.
class FdFile : public InputFile {
public:
    static constexpr uint32_t kBlockSize = 128 * 1024;
    static constexpr int kBlocks = 4;

    // Takes ownership of fd when `owned` (closes it on destruction).
    explicit FdFile(int fd, bool owned = false) noexcept : fd_(fd), owned_(owned) {}
    ~FdFile() override;

    // Opens path for reading; throws std::system_error naming the path when
    // it cannot be opened, is a directory or cannot be positioned.
    static std::unique_ptr<FdFile> open(const std::string& path);

    int fd() const noexcept { return fd_; }

protected:
    int64_t read_at(uint64_t offset, void* buf, uint32_t size) override;
    int64_t length() override;

private:
    struct Block {
        CachedBlock bytes;  // taken at the first fill
        uint64_t start = 0; // a multiple of kBlockSize
        uint32_t size = 0;  // below kBlockSize: the file ends there
        bool filled = false;
        bool covers(uint64_t offset) const noexcept {
            return filled && offset - start < kBlockSize;
        }
    };
    int64_t pread_at(uint64_t offset, void* buf, uint32_t size);
    // The block that covers offset, made the most recently used one and
    // filled when none did; nullptr when it could not be filled.
    const Block* block_at(uint64_t offset);

    int fd_;
    bool owned_;
    Block blocks_[kBlocks]; // the most recently used first
};

// Bytes in memory, not copied: they must outlive the object.
class MemoryFile : public InputFile {
public:
    MemoryFile(const void* data, std::size_t size) noexcept
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}

protected:
    int64_t read_at(uint64_t offset, void* buf, uint32_t size) override;
    int64_t length() override { return static_cast<int64_t>(size_); }

private:
    const unsigned char* data_;
    std::size_t size_;
};

} // namespace kq

#endif
