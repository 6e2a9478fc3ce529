// Document bytes as UTF-8: 0x00-0x7F as themselves, 0x80-0xFF through a DOS
// or Windows code page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twconv {

class CodePage {
public:
    // 437, 850 or 1252; nothing for another number.
    static std::optional<CodePage> find(int number);

    // The UTF-8 form of a document byte; a byte the code page leaves
    // undefined becomes U+FFFD.
    std::string_view utf8(uint16_t byte) const noexcept {
        return byte < 256 ? std::string_view(table_[byte].bytes, table_[byte].size)
                          : std::string_view("\xEF\xBF\xBD", 3);
    }

private:
    explicit CodePage(const char16_t* high);
    struct Encoded {
        char bytes[3];
        uint8_t size;
    };
    std::array<Encoded, 256> table_{};
};

// Appends the UTF-8 form of a code point below U+10000.
void append_utf8(std::string& out, char16_t c);

} // namespace twconv
