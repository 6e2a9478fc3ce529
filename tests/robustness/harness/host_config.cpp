/*
 * Translates between a HostConfig and the six bytes that stand for it at the front of an input.
 * parse_input accepts every byte value, so arbitrary input always gives a usable configuration,
 * and encode_config writes bytes that parse_input reads back. Both share the masks and shifts
 * below, which keeps the two directions in step.
 */
#include "host_config.h"

namespace kqrobust {

namespace {

// Byte 0: 0 unlimited, 1..127 that many bytes, 128..255 multiples of 64.
uint32_t read_size(uint8_t b) { return b < 128 ? b : (b - 127u) * 64u; }

// Inverse of read_size, rounding down to a multiple of 64 from 128 on: 200 gives 3 steps and byte
// 130, which reads back as 192. Sizes above 8192 become 255, which reads back as 8192.
uint8_t read_size_byte(uint32_t maxRead) {
    if (maxRead < 128) return static_cast<uint8_t>(maxRead);
    uint32_t steps = maxRead / 64u;
    return static_cast<uint8_t>(steps > 128 ? 255 : steps + 127);
}

constexpr uint8_t kOptionFails = 0x80;
constexpr uint8_t kKibMask = 0x1F;
constexpr uint8_t kHas64 = 0x01;
constexpr uint8_t kNo64Answer = 0x02;
constexpr uint8_t kTellNothing = 0x04;
constexpr uint8_t kOverclaim = 0x08;
constexpr uint8_t kFaultShift = 4;
constexpr uint8_t kPersistent = 0x40;
constexpr uint8_t kStop16Bit = 0x01;
constexpr uint8_t kGo16Bit = 0x02;
constexpr uint8_t kExtraShift = 2;

} // namespace

ConfiguredDocument parse_input(std::span<const uint8_t> input) {
    ConfiguredDocument out;
    if (input.size() < kConfigBytes) {
        // The document is a view into the input, here and below, so the input must outlive the
        // result.
        out.document = input;
        return out;
    }
    HostConfig& c = out.config;
    c.maxRead = read_size(input[0]);
    c.optionFails = (input[1] & kOptionFails) != 0;
    c.bufferKib = input[1] & kKibMask;
    c.has64 = (input[2] & kHas64) != 0;
    c.getInfoAnswer = (input[2] & kNo64Answer) != 0 ? 1 : 0;
    c.tellStoresNothing = (input[2] & kTellNothing) != 0;
    c.readOverclaims = (input[2] & kOverclaim) != 0;
    // The shift binds before the mask: 0x51 gives 5 & 3 = 1, a failing Read, while its 0x40 bit
    // makes the fault persistent. The value 3 means no fault.
    switch (input[2] >> kFaultShift & 3) {
    case 1: c.faultOp = FaultOp::Read; break;
    case 2: c.faultOp = FaultOp::Seek; break;
    default: c.faultOp = FaultOp::None; break;
    }
    c.faultPersistent = (input[2] & kPersistent) != 0;
    c.faultAt = input[3];
    // Calls are counted from 1, so call 0 could never fail.
    if (c.faultAt == 0) c.faultOp = FaultOp::None;
    c.stopMask = input[4];
    c.stopAnswer = (input[5] & kStop16Bit) != 0 ? 0x10001 : 1;
    c.goAnswer = (input[5] & kGo16Bit) != 0 ? 0x10000 : 0;
    c.extra = static_cast<uint8_t>(input[5] >> kExtraShift);
    out.document = input.subspan(kConfigBytes);
    return out;
}

std::vector<uint8_t> encode_config(const HostConfig& c) {
    std::vector<uint8_t> b(kConfigBytes, 0);
    b[0] = read_size_byte(c.maxRead);
    b[1] = static_cast<uint8_t>((c.optionFails ? kOptionFails : 0) | (c.bufferKib & kKibMask));
    uint8_t fault = c.faultOp == FaultOp::Read ? 1 : c.faultOp == FaultOp::Seek ? 2 : 0;
    b[2] = static_cast<uint8_t>((c.has64 ? kHas64 : 0) | (c.getInfoAnswer != 0 ? kNo64Answer : 0)
                                | (c.tellStoresNothing ? kTellNothing : 0)
                                | (c.readOverclaims ? kOverclaim : 0) | fault << kFaultShift
                                | (c.faultPersistent ? kPersistent : 0));
    // Held at 255, the most one byte can say, so a later fault moves forward to call 255.
    b[3] = static_cast<uint8_t>(c.faultAt > 255 ? 255 : c.faultAt);
    b[4] = c.stopMask;
    b[5] = static_cast<uint8_t>((c.stopAnswer != 1 ? kStop16Bit : 0) | (c.goAnswer != 0 ? kGo16Bit : 0)
                                | c.extra << kExtraShift);
    return b;
}

} // namespace kqrobust
