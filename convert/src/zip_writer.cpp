/*
 * Writes a zip package in one forward pass, never going back to bytes already sent. Each member's
 * offset, CRC and sizes are gathered in entries_ as it goes by, and finish() repeats them in the
 * central directory. Everything leaves through put(), so position_ is the offset within the
 * package. Members cannot overlap: begin(), then write() as often as needed, then end_member(),
 * before another member or finish().
 */
#include "zip_writer.h"

#include <limits>

namespace kq::convert::detail {

namespace {

constexpr uint16_t kStored = 0, kDeflated = 8;
constexpr uint16_t kDescriptorFollows = 1 << 3; // sizes and CRC after the data
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint16_t kVersionNeeded = 20;         // deflate
constexpr uint16_t kDosTime = 0;                // 00:00:00
// Years since 1980 from bit 9, the month from bit 5, the day below: 33 in all. Zero would mean
// month 0 and day 0, which is no date.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
constexpr uint64_t kZip32Max = std::numeric_limits<uint32_t>::max();
constexpr std::size_t kDeflateChunk = 64 * 1024;
// The fastest level: markup deflates well at any level, and the default
// would take several times the conversion's own time.
constexpr int kLevel = Z_BEST_SPEED;

void le16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// Low byte first, whatever the machine's own order: 0x04034b50 comes out as 50 4B 03 04. Bits
// above 32 are dropped, so sizes and offsets are checked against kZip32Max before the package is
// complete.
void le32(std::string& s, uint64_t v) {
    le16(s, uint32_t(v & 0xFFFF));
    le16(s, uint32_t((v >> 16) & 0xFFFF));
}

uint32_t crc_of(uint32_t crc, std::string_view bytes) {
    // zlib's crc32 takes an unsigned int length: long inputs in pieces.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), uInt(n)));
        bytes.remove_prefix(n);
    }
    return crc;
}

} // namespace

ZipWriter::ZipWriter(Writer& out) : out_(out) {}

ZipWriter::~ZipWriter() {
    // Frees zlib's state when an exception left a member between begin() and end_member().
    if (open_) deflateEnd(&stream_);
}

void ZipWriter::too_large() const {
    throw OutputError(out_.name() + ": the package passes 4 GiB, more than a zip without zip64 holds");
}

void ZipWriter::put(std::string_view bytes) {
    out_.write_uncounted(bytes);
    position_ += bytes.size();
}

void ZipWriter::local_header(const Entry& e) {
    // A deflated member's CRC and sizes are not known yet: zeros go here, and the descriptor
    // carries the values.
    const bool later = (e.flags & kDescriptorFollows) != 0;
    std::string h;
    le32(h, 0x04034b50);
    le16(h, kVersionNeeded);
    le16(h, e.flags);
    le16(h, e.method);
    le16(h, kDosTime);
    le16(h, kDosDate);
    le32(h, later ? 0 : e.crc);
    le32(h, later ? 0 : e.compressed);
    le32(h, later ? 0 : e.size);
    le16(h, uint32_t(e.name.size()));
    le16(h, 0); // no extra field
    h += e.name;
    put(h);
}

void ZipWriter::stored(std::string_view name, std::string_view bytes) {
    // The limit itself is refused too: in a 32-bit field, 0xFFFFFFFF is the mark that sends a
    // reader to zip64 data.
    if (bytes.size() >= kZip32Max || position_ >= kZip32Max) too_large();
    Entry e{std::string(name), crc_of(0, bytes), bytes.size(), bytes.size(), position_, kStored, kUtf8Names};
    local_header(e);
    put(bytes);
    entries_.push_back(std::move(e));
}

void ZipWriter::begin(std::string_view name) {
    if (position_ >= kZip32Max) too_large();
    stream_ = z_stream{};
    // Raw deflate (negative window bits): the zip header is ours.
    if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw OutputError(out_.name() + ": cannot start deflating");
    open_ = true;
    Entry e{std::string(name), 0, 0, 0, position_, kDeflated, uint16_t(kDescriptorFollows | kUtf8Names)};
    local_header(e);
    // From here entries_.back() is the open member, whose CRC and sizes write() and deflate_some()
    // update in place.
    entries_.push_back(std::move(e));
}

void ZipWriter::deflate_some(int flush) {
    Entry& e = entries_.back();
    deflated_.resize(kDeflateChunk);
    int result;
    // A full output chunk may mean zlib holds more, so the loop runs again; with room left over,
    // all the input has been taken. Z_FINISH also repeats until the stream's end is out. 150 KiB
    // of output takes rounds of 64, 64 and 22 KiB.
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(deflated_.data());
        stream_.avail_out = uInt(deflated_.size());
        result = ::deflate(&stream_, flush);
        const std::size_t made = deflated_.size() - stream_.avail_out;
        e.compressed += made;
        put({deflated_.data(), made});
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (e.compressed >= kZip32Max) too_large();
}

void ZipWriter::write(std::string_view bytes) {
    Entry& e = entries_.back();
    // The CRC and size are those of the bytes before deflating, taken before the loop below uses
    // up the view.
    e.crc = crc_of(e.crc, bytes);
    e.size += bytes.size();
    if (e.size >= kZip32Max) too_large();
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = uInt(n);
        deflate_some(Z_NO_FLUSH);
        bytes.remove_prefix(n);
    }
}

void ZipWriter::end_member() {
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    deflate_some(Z_FINISH);
    deflateEnd(&stream_);
    open_ = false;
    const Entry& e = entries_.back();
    std::string d;
    le32(d, 0x08074b50);
    le32(d, e.crc);
    le32(d, e.compressed);
    le32(d, e.size);
    put(d);
}

void ZipWriter::deflated(std::string_view name, std::string_view bytes) {
    begin(name);
    write(bytes);
    end_member();
}

void ZipWriter::finish() {
    // Taken before the directory is put, as the end record needs its start. Building it whole in c
    // gives its size and lets the limits be checked before any of it is written.
    const uint64_t directory = position_;
    std::string c;
    for (const Entry& e : entries_) {
        le32(c, 0x02014b50);
        le16(c, (3 << 8) | kVersionNeeded); // made by: Unix
        le16(c, kVersionNeeded);
        le16(c, e.flags);
        le16(c, e.method);
        le16(c, kDosTime);
        le16(c, kDosDate);
        le32(c, e.crc);
        le32(c, e.compressed);
        le32(c, e.size);
        le16(c, uint32_t(e.name.size()));
        le16(c, 0); // extra
        le16(c, 0); // comment
        le16(c, 0); // disk
        le16(c, 0); // internal attributes
        // The upper 16 bits hold the Unix mode, which readers look for there because the made-by
        // field above says Unix.
        le32(c, uint64_t(0100644) << 16); // a regular file, rw-r--r--
        le32(c, e.offset);
        c += e.name;
    }
    const uint64_t directorySize = c.size();
    if (entries_.size() > 0xFFFF || directory + directorySize >= kZip32Max) too_large();
    le32(c, 0x06054b50);
    le16(c, 0);
    le16(c, 0);
    // The number of entries on this disk, then in the whole package: the same, as there is one
    // disk. With no members, the end record's 22 bytes are all that is written.
    le16(c, uint32_t(entries_.size()));
    le16(c, uint32_t(entries_.size()));
    le32(c, directorySize);
    le32(c, directory);
    le16(c, 0); // no comment
    put(c);
}

} // namespace kq::convert::detail
