/*
 * Writes converted text and font size codes, and works out the length of a layout entry without
 * building it.
 */
#include "twgen/tw_writer.h"

#include "twgen/cp437.h"

namespace twgen {

namespace {

// "LYT nnn;MR"
constexpr size_t kEntryHeadSize = sizeof tw::kTableEntry - 1 + 1 + tw::kEntryNumberBytes + sizeof tw::kLayoutTag - 1;

} // namespace

TwWriter& TwWriter::text(std::string_view utf8) { return bytes(to_cp437(utf8)); }

TwWriter& TwWriter::font_size(int size, bool withPrefix) {
    out_.push_back(static_cast<char>(tw::kByteBracket));
    if (withPrefix) out_.push_back(static_cast<char>(tw::kCodeIndent));
    out_.push_back(static_cast<char>(tw::kCodeFontSize));
    out_.push_back(static_cast<char>(tw::kCodeFontSizeSecond));
    out_.push_back(static_cast<char>(size & 0xFF));
    out_.push_back(static_cast<char>(tw::kCodeFontSize));
    out_.push_back(static_cast<char>(tw::kByteBracket));
    return *this;
}

// The 1 is the CR after the ruler and the 2 the CR and LF after the code line; an entry written
// with lineFeed false is one byte shorter.
size_t layout_entry_size(const LayoutDef& d) {
    return kEntryHeadSize + d.ruler.size() + 1 + d.codeLine.size() + 2;
}

} // namespace twgen
