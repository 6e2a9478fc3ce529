#include "writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kq/support/byte_scan.h"
#include "kq/support/spill_buffer.h"
#include "kq/support/write_all.h"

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
    if (size == 0) return;
    flushed_ += size;
    if (string_ != nullptr) {
        string_->append(data, size);
    } else if (chunk_) {
        if (!chunk_(std::string_view(data, size))) throw OutputError(name_ + ": the receiver stopped the output");
    } else {
        write_fd(data, size);
    }
}

void Writer::write_fd(const char* data, std::size_t size) {
    if (const int err = kq::support::write_all(fd_, std::string_view(data, size)))
        throw OutputError(name_ + ": cannot write: " + std::strerror(err));
}

} // namespace kq::convert::detail
