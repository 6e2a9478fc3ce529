// A zip package written as it goes, for the office formats: members stored
// (small ones whose bytes are known, ODT's mimetype) or deflated by zlib as
// their bytes come, each deflated member followed by a data descriptor with
// its CRC-32 and sizes, then the central directory. Every member carries the
// same fixed time (1980-01-01 00:00), so the same document gives the same
// bytes. No zip64: a member or a package that passes 4 GiB fails with
// OutputError.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "writer.h"

namespace kq::convert::detail {

class ZipWriter {
public:
    // Writes to `out`, uncounted: the package's bytes are no characters.
    explicit ZipWriter(Writer& out);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A member whose bytes are all here, stored uncompressed.
    void stored(std::string_view name, std::string_view bytes);
    // A member whose bytes follow through write(), deflated; end_member()
    // ends it.
    void begin(std::string_view name);
    void write(std::string_view bytes);
    void end_member();
    // A whole member, deflated.
    void deflated(std::string_view name, std::string_view bytes);
    // The central directory and its end record.
    void finish();

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint64_t compressed = 0, size = 0, offset = 0;
        uint16_t method = 0;
        uint16_t flags = 0;
    };
    void local_header(const Entry& e);
    void put(std::string_view bytes);
    void deflate_some(int flush);
    [[noreturn]] void too_large() const;

    Writer& out_;
    uint64_t position_ = 0;
    std::vector<Entry> entries_;
    bool open_ = false; // a deflated member is being written
    z_stream stream_{};
    std::string deflated_; // zlib's output between writes
};

} // namespace kq::convert::detail
