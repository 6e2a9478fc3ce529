// Appends the parts of a TotalWord document to a byte string.
//
// A document is its text body, the line "..LYT +++LIFETREE" that ends the
// body and carries the signature, the layout table, and the end-of-file mark
// 0x1A. In the body, a line feed inside a paragraph joins two lines with a
// space (before any text it makes an empty line); a paragraph ends with 0x14
// and two bytes, here CR LF, so that the file reads well in any editor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/format.h"
#include "twgen/layouts.h"

namespace twgen {

// The byte that switches each character attribute on and off.
enum class Attribute : uint8_t {
    bold = tw::kByteBold,
    italic = tw::kByteItalic,
    underline = tw::kByteUnderline,
    superscript = tw::kByteSuperscript,
    subscript = tw::kByteSubscript,
    strikethrough = tw::kByteStrikethrough,
};

enum class SwitchKeyword { layout, twfmt }; // "..LAYOUT" or "..TWFMT "

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kParagraphEnd = "\x14\r\n";
constexpr std::string_view kBodyEnd = "..LYT +++LIFETREE\r\n";
constexpr std::string_view kIndentAtTab = "\x08\x04\x03\x08";
constexpr char kEndOfFile = static_cast<char>(tw::kByteEndOfFile);
constexpr size_t kSwitchLineSize = sizeof tw::kLayoutSwitch - 1 + tw::kSwitchNumberBytes + kLineEnd.size();
static_assert(kParagraphEnd[0] == tw::kByteParagraphEnd && kBodyEnd.starts_with(tw::kBodyEndLine)
                  && kIndentAtTab[0] == tw::kByteBracket && kIndentAtTab[1] == tw::kCodeIndent
                  && kIndentAtTab[2] == tw::kCodeIndentSecond && kIndentAtTab[3] == tw::kByteBracket,
              "the writer's byte strings are the format's");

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
    TwWriter& hard_space() {
        out_.push_back('\x16');
        return *this;
    }
    TwWriter& line_end() { return bytes(kLineEnd); }
    TwWriter& paragraph_end() { return bytes(kParagraphEnd); }
    // A whole line "..LAYOUTnnn" or "..TWFMT nnn".
    TwWriter& layout_switch(int number, SwitchKeyword keyword = SwitchKeyword::layout) {
        char line[24];
        std::snprintf(line, sizeof line, "%s%03u\r\n",
                      keyword == SwitchKeyword::layout ? tw::kLayoutSwitch : tw::kTwfmtSwitch,
                      static_cast<unsigned>(number) % 1000u);
        return bytes(line);
    }
    TwWriter& body_end() { return bytes(kBodyEnd); }
    // "LYT nnn;MR", the ruler and CR, the code line and CR, then (so that the
    // file reads well in an editor) LF unless lineFeed is false.
    TwWriter& layout_entry(const LayoutDef& d, bool lineFeed = true) {
        char head[24];
        std::snprintf(head, sizeof head, "%s %03d%s", tw::kTableEntry, d.number, tw::kLayoutTag);
        out_ += head;
        out_ += d.ruler;
        out_ += static_cast<char>(tw::kByteCR);
        out_ += d.codeLine;
        out_ += static_cast<char>(tw::kByteCR);
        if (lineFeed) out_ += '\n';
        return *this;
    }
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
