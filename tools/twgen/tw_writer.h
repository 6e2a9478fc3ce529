// Appends the parts of a TotalWord document to a byte string.
//
// A document is its text body, the line "..LYT +++LIFETREE" that ends the
// body and carries the signature, the layout table, and the end-of-file mark
// 0x1A. In the body, a line feed inside a paragraph joins two lines with a
// space (before any text it makes an empty line); a paragraph ends with 0x14
// and two bytes, here CR LF, so that the file reads well in any editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "twgen/layouts.h"

namespace twgen {

// The byte that switches each character attribute on and off.
enum class Attribute : uint8_t {
    code2 = 0x12,
    code4 = 0x1F,
    code8 = 0x1D,
    code10 = 0x19,
    code11 = 0x18,
    code12 = 0x1C,
};

enum class SwitchKeyword { layout, twfmt }; // "..LAYOUT" or "..TWFMT "

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kParagraphEnd = "\x14\r\n";
constexpr std::string_view kBodyEnd = "..LYT +++LIFETREE\r\n";
constexpr std::string_view kIndentAtTab = "\x08\x04\x03\x08";
constexpr char kEndOfFile = '\x1A';
constexpr size_t kSwitchLineSize = 13; // keyword, three digits, CR LF

class TwWriter {
public:
    explicit TwWriter(std::string& out) : out_(out) {}

    // Text in UTF-8; accented letters become their code page 437 bytes.
    TwWriter& text(std::string_view utf8);
    // Bytes already in the document's code page.
    TwWriter& bytes(std::string_view raw) {
        out_.append(raw);
        return *this;
    }
    TwWriter& attribute(Attribute a) {
        out_.push_back(static_cast<char>(a));
        return *this;
    }
    // 08 05 02 n 05 08, or with 04 after the first 08.
    TwWriter& font_size(int size, bool withPrefix = false);
    TwWriter& tab() {
        out_.push_back('\t');
        return *this;
    }
    // Hangs the paragraph at the stop the line's last tab reached.
    TwWriter& indent_at_tab() { return bytes(kIndentAtTab); }
    TwWriter& code_0x16() {
        out_.push_back('\x16');
        return *this;
    }
    TwWriter& line_end() { return bytes(kLineEnd); }
    TwWriter& paragraph_end() { return bytes(kParagraphEnd); }
    // A whole line "..LAYOUTnnn" or "..TWFMT nnn".
    TwWriter& layout_switch(int number, SwitchKeyword keyword = SwitchKeyword::layout);
    TwWriter& body_end() { return bytes(kBodyEnd); }
    // "LYT nnn;MR", the ruler and CR, the code line and CR, then LF.
    TwWriter& layout_entry(const LayoutDef& d);
    TwWriter& end_of_file() {
        out_.push_back(kEndOfFile);
        return *this;
    }

private:
    std::string& out_;
};

// The size of layout_entry(d).
size_t layout_entry_size(const LayoutDef& d);

} // namespace twgen
