// Document bytes as UTF-8: 0x00-0x7F as themselves, 0x80-0xFF through a DOS
// or Windows code page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kq::convert::detail {

class CodePage {
public:
    // One of the known code pages (kq::convert::codepages()); nothing for
    // another number.
    static std::optional<CodePage> find(int number);

    // A character's UTF-8 form: one to three bytes, padded to four so that
    // it can be copied in one move.
    struct alignas(8) Utf8 {
        char bytes[4];
        uint32_t size;
    };

    // Every byte's form, indexed by index(byte).
    using Table = std::array<Utf8, 257>;
    static std::size_t index(uint16_t byte) noexcept { return byte < 256 ? byte : 256; }
    const Table& table() const noexcept { return table_; }

    // The UTF-8 form of a document byte; a byte the code page leaves
    // undefined becomes U+FFFD.
    const Utf8& encoded(uint16_t byte) const noexcept { return table_[index(byte)]; }
    std::string_view utf8(uint16_t byte) const noexcept {
        const Utf8& e = encoded(byte);
        return {e.bytes, e.size};
    }

private:
    explicit CodePage(const Table& table) noexcept : table_(table) {}
    // The 256 bytes, then U+FFFD for anything above.
    Table table_{};
};

// Appends the UTF-8 form of a code point below U+10000.
void append_utf8(std::string& out, char16_t c);

} // namespace kq::convert::detail
