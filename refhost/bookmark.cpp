// A bookmark's byte form, little-endian:
//   "KQBM", form version (u16, 1), module version length (u16) and text,
//   saved-state size (u32), the saved state without the keyword block's
//   address, FNV-1a of every byte before it (u32).
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kq/document.h"
#include "kq/error.h"
#include "saved_state.h"

namespace kq {

namespace {

constexpr unsigned char kMagic[4] = {'K', 'Q', 'B', 'M'};
constexpr uint16_t kFormVersion = 1;
// The largest length the u16 field in front of the text can hold.
constexpr std::size_t kMaxVersionText = 0xFFFF;

// The product wraps modulo 2^32, as the hash intends; with no bytes the result is the start value.
uint32_t fnv1a(const unsigned char* bytes, std::size_t size) {
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// Writes by shifts and not by copying memory, so the form is the same on every host: 0x0102
// becomes 02 01.
void put_u16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Reads the form front to back; every read past its end is a BookmarkError.
class Reader {
public:
    // Borrows the bytes, which must outlive the reader and the pointers take() returns.
    Reader(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}

    // Compares before moving, so a read that is too long throws and leaves the position unchanged.
    const unsigned char* take(std::size_t n) {
        if (n > left_) throw BookmarkError("bookmark: the byte form is cut short");
        const unsigned char* p = at_;
        at_ += n;
        left_ -= n;
        return p;
    }
    uint16_t u16() {
        const unsigned char* p = take(2);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    uint32_t u32() {
        const unsigned char* p = take(4);
        // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more
        // shifted by 24 would not fit.
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
             | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    std::size_t left() const { return left_; }

private:
    const unsigned char* at_;
    std::size_t left_;
};

} // namespace

// Writes the fields in the order parse reads them, so the two must change together. With a 5-byte
// version text and a 100-byte state whose address span is 4 bytes, the form has 4+2+2+5+4+96+4 =
// 117 bytes.
std::vector<unsigned char> Bookmark::serialize() const {
    if (save_.empty()) throw std::invalid_argument("serialize: empty bookmark");
    if (moduleVersion_.size() > kMaxVersionText)
        throw std::invalid_argument("serialize: the module version text is too long");
    std::vector<unsigned char> out(std::begin(kMagic), std::end(kMagic));
    put_u16(out, kFormVersion);
    put_u16(out, static_cast<uint16_t>(moduleVersion_.size()));
    out.insert(out.end(), moduleVersion_.begin(), moduleVersion_.end());
    // The full size, address included, is written although fewer bytes follow: parse needs it to
    // find the span and to compare with the module's size.
    put_u32(out, static_cast<uint32_t>(save_.size()));
    const detail::AddressSpan span = detail::keyword_span(save_.size());
    out.insert(out.end(), save_.begin(), save_.begin() + static_cast<long>(span.begin));
    out.insert(out.end(), save_.begin() + static_cast<long>(span.end), save_.end());
    // The sum is computed before put_u32 appends to `out`, so it does not cover itself.
    put_u32(out, fnv1a(out.data(), out.size()));
    return out;
}

// Checks the sum over the whole form first, then the fields from front to back. The bookmark is
// filled only once they all fit the given module.
Bookmark Bookmark::parse(const Module& module, const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr && size != 0) throw BookmarkError("bookmark: no bytes (a null pointer)");
    // The size test must come first: below 4 bytes, size - 4 would wrap around to a huge length.
    if (size < 4 || fnv1a(bytes, size - 4) != Reader(bytes + size - 4, 4).u32())
        throw BookmarkError("bookmark: the byte form is damaged (check sum)");
    // Leaves the sum out, so what remains after the header is just the saved state.
    Reader in(bytes, size - 4);
    const unsigned char* magic = in.take(sizeof kMagic);
    if (!std::equal(magic, magic + sizeof kMagic, kMagic))
        throw BookmarkError("bookmark: not a bookmark's byte form");
    if (uint16_t form = in.u16(); form != kFormVersion)
        throw BookmarkError("bookmark: byte form version " + std::to_string(form) + " is unknown");
    const uint16_t versionSize = in.u16();
    const unsigned char* version = in.take(versionSize);
    std::string moduleVersion(version, version + versionSize);
    if (moduleVersion != module.version())
        throw BookmarkError("bookmark: written by module version '" + moduleVersion + "', not '"
                            + module.version() + "'");
    const uint32_t saveSize = in.u32();
    if (saveSize != module.save_size())
        throw BookmarkError("bookmark: a saved state of " + std::to_string(saveSize)
                            + " bytes, the module's has " + std::to_string(module.save_size()));
    const detail::AddressSpan span = detail::keyword_span(saveSize);
    // Must match exactly, so extra bytes are refused as well as missing ones, and the two takes
    // below cannot run short. For a 100-byte state with a 4-byte span, 96 bytes must be left.
    if (in.left() != saveSize - span.size())
        throw BookmarkError("bookmark: the saved state has the wrong length");

    Bookmark mark;
    mark.moduleVersion_ = std::move(moduleVersion);
    mark.save_.assign(saveSize, 0); // the address stays zero: resume keeps the record's own
    const unsigned char* before = in.take(span.begin);
    std::copy(before, before + span.begin, mark.save_.begin());
    // The form has no gap where the address was, so the second part is read straight after the
    // first but copied to span.end.
    const unsigned char* after = in.take(saveSize - span.end);
    std::copy(after, after + (saveSize - span.end), mark.save_.begin() + static_cast<long>(span.end));
    return mark;
}

} // namespace kq
