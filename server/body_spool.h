// A request body as it arrives: held in memory up to a threshold, then moved
// to an unnamed temporary file (nothing to remove, nothing left behind if
// the server dies): the support library's spill buffer, with the server's
// words for its failures.
#ifndef TWSERVE_BODY_SPOOL_H
#define TWSERVE_BODY_SPOOL_H

#include <kq/convert.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kq/support/spill_buffer.h"

namespace twserve {

class BodySpool {
public:
    explicit BodySpool(uint64_t memoryLimit) : kept_(memoryLimit) {}

    // Room for a body of this many bytes, when it is known.
    void expect(uint64_t bytes) { kept_.reserve(bytes); }
    // Appends; false when the temporary file cannot be made or written
    // (error() says why).
    bool append(std::string_view data);
    uint64_t size() const noexcept { return kept_.size(); }
    const std::string& error() const noexcept { return error_; }

    // The body as the converter's input, read from its start; valid while
    // this spool lives and nothing is appended.
    kq::convert::Input input(const std::string& name);

private:
    kq::support::SpillBuffer kept_;
    std::string error_;
};

} // namespace twserve

#endif
