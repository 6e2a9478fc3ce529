// A request body as it arrives: held in memory up to a threshold, then moved
// to an unnamed temporary file (O_TMPFILE: nothing to remove, nothing left
// behind if the server dies).
#ifndef TWSERVE_BODY_SPOOL_H
#define TWSERVE_BODY_SPOOL_H

#include <kq/convert.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace twserve {

class BodySpool {
public:
    explicit BodySpool(uint64_t memoryLimit) : memoryLimit_(memoryLimit) {}
    ~BodySpool();
    BodySpool(const BodySpool&) = delete;
    BodySpool& operator=(const BodySpool&) = delete;

    // Room for a body of this many bytes, when it is known.
    void expect(uint64_t bytes);
    // Appends; false when the temporary file cannot be made or written
    // (error() says why).
    bool append(std::string_view data);
    uint64_t size() const noexcept { return size_; }
    const std::string& error() const noexcept { return error_; }

    // The body as the converter's input, read from its start; valid while
    // this spool lives and nothing is appended.
    kq::convert::Input input(const std::string& name);

private:
    bool spill();
    bool write_all(std::string_view data);

    uint64_t memoryLimit_;
    uint64_t size_ = 0;
    std::string memory_;
    int fd_ = -1;
    std::string error_;
};

} // namespace twserve

#endif
