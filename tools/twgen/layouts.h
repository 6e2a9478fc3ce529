// Layout definitions as the layout table holds them: a ruler and a code
// line, each ended by CR, after the entry "LYT nnn;MR".
//
// Ruler: markers with a two-digit hexadecimal column and ";". A column is
// 144 twips. backslash = left margin (column - 1), "/" = right edge,
// "#" = first-line indent (relative to the left margin), tab stops "+", "<",
// "!", "," and "." (relative to the left margin as well).
// Code line: FJt/FJf justification, LD lines per inch (or FDt with BL lines
// per two inches), TS type size, RP extra spacing (0 single, 1 double).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace twgen {

struct LayoutDef {
    int number;           // 1 .. 996: an entry above 996 would end the table scan
    std::string ruler;    // without its CR
    std::string codeLine; // without its CR
};

// A ruler by its columns (one column is 144 twips); ruler_text writes its
// markers.
struct RulerColumns {
    int leftColumn = 11;  // 11 is a one-inch margin
    int rightColumn = 75; // 75 leaves one inch on a letter page
    int firstLine = -1;   // "#" column, -1 for none
    std::vector<std::pair<char, int>> tabs; // marker and column, in ruler order
};

struct CodeSpec {
    bool justify = false;
    bool byBaseline = false; // FDt;BL (lines per two inches) instead of LD
    int lines = 6;           // LD value, or BL value with byBaseline
    int typeSize = 12;
    const char* spacing = "0"; // RP value as written
};

std::string ruler_text(const RulerColumns& r);
std::string code_line_text(const CodeSpec& c);

// What generated layouts are for; the generator picks by role.
enum class LayoutRole { body, table, list, quote };

struct GeneratedLayout {
    LayoutDef def;
    LayoutRole role;
    int typeSize;
    std::string tabMarkers; // the ruler's tab markers in ruler order
};

// The generator's layout n (1 .. 996) for a seed: the same seed and number
// always give the same definition. Layout 1 is always a body layout.
GeneratedLayout generated_layout(uint64_t seed, int n);

// Highest layout number a table may hold.
constexpr int kMaxLayoutNumber = 996;

} // namespace twgen
