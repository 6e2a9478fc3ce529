// The SHA-256 of an input, taken as its bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kq::convert::detail {

// Bytes are offered with their offset, in any order the reader takes them;
// each byte is hashed once, in order: a read that starts at or before the
// furthest byte hashed adds what lies past it, a read further on adds
// nothing (the rest is hashed by whoever completes the digest).
class InputHash {
public:
    InputHash();
    ~InputHash();
    InputHash(const InputHash&) = delete;
    InputHash& operator=(const InputHash&) = delete;

    void offer(uint64_t offset, const void* bytes, std::size_t size);
    // Bytes 0 to hashed() - 1 are in the digest.
    uint64_t hashed() const noexcept { return hashed_; }
    // The digest in lowercase hex; offer nothing afterwards.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
    uint64_t hashed_ = 0;
};

} // namespace kq::convert::detail
