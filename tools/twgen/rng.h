// The generator's random numbers: xoshiro256** seeded through splitmix64.
// Written out here (not <random> distributions) so that a seed gives the same
// document on every platform and library version.
#pragma once

#include <cstddef>
#include <cstdint>

namespace twgen {

class Rng {
public:
    explicit Rng(uint64_t seed) {
        for (uint64_t& word : state_) word = splitmix(seed);
    }

    uint64_t next() {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    // 0 .. n-1 (n > 0); the multiply-shift bias is far below anything visible.
    uint32_t below(uint32_t n) {
        return static_cast<uint32_t>(((next() >> 32) * n) >> 32);
    }

    // lo .. hi inclusive.
    int between(int lo, int hi) {
        return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1)));
    }

    // True with the given chance in percent.
    bool percent(unsigned chance) { return below(100) < chance; }

    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<uint32_t>(N))];
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t splitmix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t state_[4];
};

} // namespace twgen
