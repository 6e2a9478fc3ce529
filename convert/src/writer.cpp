/*
 * Sends buffered output to a string, a callback or a file descriptor, and corrects the character
 * count when a write fails. Full buffers and writes too big to buffer both end in write_all, which
 * picks the destination and turns a refusal or a write error into an OutputError. The destructor
 * writes nothing, so flush() has to be the last call.
 */
#include "writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kq/support/byte_scan.h"
#include "kq/support/spill_buffer.h"

namespace kq::convert::detail {

using kq::support::ByteBlock;
using kq::support::kBlockBytes;
using kq::support::load_block;

void spill_failed(const kq::support::SpillFailure& f) {
    using Step = kq::support::SpillFailure::Step;
    const std::string what = f.step == Step::Create ? "cannot create in " + f.folder
                           : f.step == Step::Write  ? "cannot write"
                                                    : "cannot read back";
    throw OutputError("a temporary file: " + what + ": " + std::strerror(f.error));
}

Writer::Writer(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

Writer::Writer(std::string& into) : string_(&into), name_("the output buffer") {}

Writer::Writer(Chunk chunk, std::string name) : chunk_(std::move(chunk)), name_(std::move(name)) {}

void Writer::flush() { flush_buffer(); }

uint64_t Writer::count_chars(const char* data, std::size_t size) noexcept {
    // Sixteen bytes at a time: a continuation byte is 10xxxxxx. Each byte
    // of `counts` counts its column's continuations, for at most 255 blocks.
    constexpr std::size_t kBlocksPerSum = 255;
    uint64_t continuations = 0;
    std::size_t i = 0;
    while (size - i >= kBlockBytes) {
        // A byte of counts would wrap at 256, so the sums are emptied after 255 blocks at most.
        // 5000 bytes make 312 blocks: rounds of 255 and 57, then 8 bytes for the loop at the end.
        const std::size_t blocks = std::min((size - i) / kBlockBytes, kBlocksPerSum);
        ByteBlock counts{};
        for (std::size_t b = 0; b < blocks; ++b, i += kBlockBytes) {
            const ByteBlock block = load_block(data + i);
            counts -= ByteBlock((block & 0xC0) == 0x80); // a match is all ones: minus -1
        }
        for (std::size_t k = 0; k < kBlockBytes; ++k) continuations += counts[k];
    }
    for (; i < size; ++i) continuations += (static_cast<unsigned char>(data[i]) & 0xC0) == 0x80;
    return size - continuations;
}

void Writer::flush_buffer() {
    write_all(buffer_, used_);
    used_ = 0;
}

void Writer::write_all(const char* data, std::size_t size) {
    // Flushing an empty buffer stops here, so a callback is not handed an empty chunk.
    if (size == 0) return;
    flushed_ += size;
    if (string_ != nullptr) {
        string_->append(data, size);
        return;
    }
    if (chunk_) {
        bool taken = false;
        try {
            taken = chunk_(std::string_view(data, size));
        } catch (...) {
            // The whole chunk counts as not received; the callback's own exception then goes on
            // unchanged.
            count_written(data, size, 0);
            throw;
        }
        if (taken) return;
        count_written(data, size, 0);
        throw OutputError(name_ + ": the receiver stopped the output");
    }
    if (!fdKind_) fdKind_ = fd_kind(fd_);
    std::size_t written = 0;
    if (const int err = write_without_sigpipe(fd_, *fdKind_, std::string_view(data, size), written)) {
        count_written(data, size, written);
        throw OutputError(name_ + ": cannot write: " + std::strerror(err));
    }
}

// The buffer's characters were counted as they came; bytes written from
// elsewhere are counted once they are.
void Writer::count_written(const char* data, std::size_t size, std::size_t written) noexcept {
    // With 40 of 100 ASCII bytes written, a buffered chunk takes 60 off and a direct one adds 40,
    // since the exception keeps write() from reaching its own count. A character cut in the middle
    // counts as written, because its first byte was.
    if (data == buffer_) chars_ -= count_chars(data + written, size - written);
    else chars_ += count_chars(data, written);
}

} // namespace kq::convert::detail
