// The few bytes of a text that need escaping, found sixteen at a time: a
// block's bytes are compared with a set of values at once (vector types of
// GCC and Clang), and the bytes that matched are visited in order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kq::support {

using ByteBlock = uint8_t __attribute__((vector_size(16)));
// What a comparison of blocks gives: all ones in each byte that matched.
using ByteMatches = int8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kBlockBytes = sizeof(ByteBlock);

inline ByteBlock load_block(const char* p) noexcept {
    ByteBlock b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

// Calls visit(k) for each byte k (0 to 15) that matched, in order.
template <typename Visit>
void for_each_match(ByteMatches matches, Visit&& visit) {
    static_assert(std::endian::native == std::endian::little, "byte k of a block is byte k of its words");
    constexpr uint64_t kTops = 0x8080808080808080u;
    uint64_t words[2];
    std::memcpy(words, &matches, sizeof words);
    if ((words[0] | words[1]) == 0) [[likely]]
        return;
    for (std::size_t w = 0; w < 2; ++w)
        for (uint64_t tops = words[w] & kTops; tops != 0; tops &= tops - 1)
            visit(w * 8 + std::size_t(std::countr_zero(tops)) / 8);
}

// Calls visit(i) for each byte i of [p, p + n) that matches(block) marks
// in its block, in order; past the whole blocks, the last sixteen bytes are
// one more block (its bytes already seen left out). A text shorter than a
// block is tested a byte at a time with matches_byte(byte), the same test:
// a block put together from so few bytes would wait on its stores.
template <typename Matches, typename MatchesByte, typename Visit>
void scan_bytes(const char* p, std::size_t n, Matches&& matches, MatchesByte&& matches_byte, Visit&& visit) {
    if (n < kBlockBytes) {
        for (std::size_t i = 0; i < n; ++i)
            if (matches_byte(static_cast<unsigned char>(p[i]))) [[unlikely]]
                visit(i);
        return;
    }
    std::size_t i = 0;
    for (; i + kBlockBytes <= n; i += kBlockBytes)
        for_each_match(matches(load_block(p + i)), [&](std::size_t k) { visit(i + k); });
    if (i == n) return;
    const std::size_t last = n - kBlockBytes;
    for_each_match(matches(load_block(p + last)), [&](std::size_t k) {
        if (last + k >= i) visit(last + k);
    });
}

} // namespace kq::support
