// Facts of the TotalWord format, shared by the module, the document
// generator and the tests: the bytes of the text body, the keywords, the
// layout table and its windows, and the page's units.
#pragma once

#include <stdint.h>

#include "host/output_routines.h"

namespace tw {

// Control bytes of the text body (bytes 0x20 and up are text).
constexpr uint8_t kByteNul = 0x00;          // special character 6
constexpr uint8_t kByteBracket = 0x08;      // opens and closes a bracketed code
constexpr uint8_t kByteTab = 0x09;          // special character 1
constexpr uint8_t kByteLineFeed = 0x0A;
constexpr uint8_t kByteCR = 0x0D;           // ends a ruler and a code line
constexpr uint8_t kByteParagraphEnd = 0x14; // followed by two bytes of its own
constexpr uint8_t kByteHardSpace = 0x16;    // special character 3: a space that does not break
constexpr uint8_t kByteEndOfFile = 0x1A;    // ends the scan of the layout table
constexpr uint8_t kFirstTextByte = 0x20;

// The byte that toggles each character attribute.
constexpr uint8_t kByteBold = 0x12;
constexpr uint8_t kByteItalic = 0x1F;
constexpr uint8_t kByteUnderline = 0x1D;
constexpr uint8_t kByteSuperscript = 0x19; // switches subscript off first when it is on
constexpr uint8_t kByteSubscript = 0x18;   // switches superscript off first when it is on
constexpr uint8_t kByteStrikethrough = 0x1C;

struct AttributeByte {
    uint8_t byte;
    SoAttributeCode code;
};
constexpr AttributeByte kAttributeBytes[] = {
    {kByteBold, SO_ATTR_BOLD},
    {kByteItalic, SO_ATTR_ITALIC},
    {kByteUnderline, SO_ATTR_UNDERLINE},
    {kByteSuperscript, SO_ATTR_SUPERSCRIPT},
    {kByteSubscript, SO_ATTR_SUBSCRIPT},
    {kByteStrikethrough, SO_ATTR_STRIKETHROUGH},
};

// Bracketed codes, between two kByteBracket: 05 02 n 05 sets the type size
// n; 04 03 hangs the paragraph at the stop the line's last tab reached.
constexpr uint8_t kCodeFontSize = 0x05;
constexpr uint8_t kCodeFontSizeSecond = 0x02;
constexpr uint8_t kCodeIndent = 0x04;
constexpr uint8_t kCodeIndentSecond = 0x03;

// The keyword block (TwInit): eight keywords of kKeywordSize bytes,
// NUL-padded. TW_KEYWORD_BLOCK is its 80 bytes as a literal (the last NUL
// is the literal's own).
enum Keyword {
    kKeywordLayoutTag = 0, // ";MR": the tag of a layout definition
    kKeywordSignature = 1, // "LIFETREE", after three plus signs
    kKeywordLayout = 2,    // "..LAYOUT": a layout switch line
    kKeywordTwfmt = 3,     // "..TWFMT ": a layout switch line (eighth character a space)
    kKeywordLytPlus = 4,   // "..LYT ++": the end of the text body
    kKeywordDotDot = 5,    // "..": a dot command
    kKeywordLytSpace = 6,  // "..LYT ": the end of the text body (sixth character a space)
    kKeywordUnused = 7,    // ";LU": not used by the decoder
};
constexpr int kKeywordSize = 10;
#define TW_KEYWORD_BLOCK                                                                         \
    ";MR\0\0\0\0\0\0\0"                                                                          \
    "LIFETREE\0\0"                                                                               \
    "..LAYOUT\0\0"                                                                               \
    "..TWFMT \0\0"                                                                               \
    "..LYT ++\0\0"                                                                               \
    "..\0\0\0\0\0\0\0\0"                                                                         \
    "..LYT \0\0\0\0"                                                                             \
    ";LU\0\0\0\0\0\0"

// What a writer of documents puts where: the signature, the line that ends
// the text body, the switch lines and the layout table's entries.
constexpr int kSignaturePluses = 3;
constexpr char kSignatureWord[] = "LIFETREE";
constexpr char kBodyEndLine[] = "..LYT +++LIFETREE"; // "..LYT ++" then the signature
constexpr char kLayoutSwitch[] = "..LAYOUT";
constexpr char kTwfmtSwitch[] = "..TWFMT ";
constexpr int kSwitchNumberBytes = 3;
constexpr char kTableEntry[] = "LYT";  // then a separator byte, three number bytes, the tag
constexpr char kLayoutTag[] = ";MR";
constexpr int kEntryNumberBytes = 3;

// Whether keyword k of TW_KEYWORD_BLOCK is `word` (or, with `prefix`, begins it).
constexpr bool keyword_matches(int k, const char* word, bool prefix = false) {
    const char* keyword = &(TW_KEYWORD_BLOCK)[k * kKeywordSize];
    int i = 0;
    for (; keyword[i] != '\0'; ++i)
        if (word[i] != keyword[i]) return false;
    return prefix || word[i] == '\0';
}
// What a writer puts is what the decoder compares with.
static_assert(keyword_matches(kKeywordSignature, kSignatureWord));
static_assert(keyword_matches(kKeywordLayout, kLayoutSwitch));
static_assert(keyword_matches(kKeywordTwfmt, kTwfmtSwitch));
static_assert(keyword_matches(kKeywordLayoutTag, kLayoutTag));
static_assert(keyword_matches(kKeywordLytPlus, kBodyEndLine, true));

// Layout numbers and the windows of the layout index.
constexpr int kLayoutSlots = 200;         // layout numbers held by one window
constexpr int kWindowCount = 5;           // windows of 200 layout numbers
constexpr int32_t kLastIndexedNumber = 996; // an entry numbered above ends the table scan
constexpr int32_t kFirstUnwindowedNumber = kLayoutSlots * kWindowCount; // 1000: no window

// Units: twips (1/1440 inch).
constexpr int kColumnTwips = 144;   // one ruler column
constexpr int kSpaceTwips = 144;    // one leading space
constexpr int32_t kPageWidthTwips = 12240; // the right indent is this minus the right edge
constexpr int32_t kOpenRightEdge = 9360;   // 6.5 inches, at open
constexpr uint32_t kOpenLineHeight = 240;  // 1/6 inch, at open
constexpr uint32_t kSingleSpacing = 120;   // spacing in 1/120 of the line height

} // namespace tw
