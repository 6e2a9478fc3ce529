// How a host behaves towards one document, chosen by a few leading bytes of
// a fuzz input or a regression document: read size, buffer size (option
// 112), 64-bit positioning, a Tell that stores nothing, a Read that claims
// more than was asked for, a failing Read or Seek at call k (once or from
// then on), and which breaks it answers 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kqrobust {

enum class FaultOp : uint8_t { None, Read, Seek };

struct HostConfig {
    uint32_t maxRead = 0;       // most bytes one host Read delivers; 0: as many as asked
    bool optionFails = true;    // option 112 unanswered: the module's 2048-byte buffer
    uint32_t bufferKib = 0;     // option 112's answer when it does not fail
    bool has64 = true;          // Seek64/Tell64 entries present
    int32_t getInfoAnswer = 0;  // nonzero: the module must not use them
    bool tellStoresNothing = false;
    bool readOverclaims = false; // a full Read claims one byte more than was asked for
    FaultOp faultOp = FaultOp::None;
    uint32_t faultAt = 0;       // 1-based call number of the faulting operation
    bool faultPersistent = false;
    uint8_t stopMask = 0;       // break n (kind 1, 1-based) stops when bit (n-1)%8 is set
    int32_t stopAnswer = 1;     // what a stopping break answers (1 or 0x10001: 1 as 16 bits)
    int32_t goAnswer = 0;       // what the other breaks answer (0 or 0x10000)
    uint8_t extra = 0;          // free for the driver (the resume target's jump order)

    bool stops_at(int breakNumber) const {
        return (stopMask >> ((breakNumber - 1) % 8) & 1) != 0;
    }
};

// The leading bytes a configuration takes.
constexpr size_t kConfigBytes = 6;

struct ConfiguredDocument {
    HostConfig config;
    std::span<const uint8_t> document;
};

// Splits an input into its configuration and the document; an input shorter
// than the configuration is all document with the plain host.
ConfiguredDocument parse_input(std::span<const uint8_t> input);

// The leading bytes that give back the configuration (as far as it can be
// written: read sizes and KiB are rounded to what the bytes can say).
std::vector<uint8_t> encode_config(const HostConfig& c);

} // namespace kqrobust
