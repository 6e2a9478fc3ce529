/*
 * Builds layout definitions that depend only on a seed and a layout number. generated_layout seeds
 * an Rng and picks a role; the role's function draws columns and codes, and ruler_text and
 * code_line_text turn them into the table's text. Within a layout the draws share one Rng, so
 * adding, removing or reordering a draw changes the documents that existing seeds give.
 */
#include "twgen/layouts.h"

#include <cstdio>

#include "twgen/rng.h"

namespace twgen {

namespace {

std::string markers_of(const RulerColumns& r) {
    std::string markers;
    for (const auto& tab : r.tabs) markers.push_back(tab.first);
    return markers;
}

// Column 75 with "/" gives "/4B;". The mask keeps the column to two hexadecimal digits, so the
// text and its terminator take five of the eight bytes.
void append_marker(std::string& out, char marker, int column) {
    char code[8];
    std::snprintf(code, sizeof code, "%c%02X;", marker, static_cast<unsigned>(column) & 0xFFu);
    out += code;
}

constexpr LayoutRole kRoleCycle[] = {LayoutRole::body, LayoutRole::table, LayoutRole::list,
                                     LayoutRole::body, LayoutRole::quote, LayoutRole::table};

GeneratedLayout body_layout(Rng& rng) {
    RulerColumns r;
    r.leftColumn = rng.between(9, 13);
    r.rightColumn = rng.between(70, 78);
    // The repeated 5 doubles its chance to two in five. When the percent draw fails, firstLine
    // stays -1 and the ruler gets no "#".
    if (rng.percent(60)) r.firstLine = rng.pick({0, 3, 5, 5, 8});
    for (int column = 5; column <= 25; column += 5) r.tabs.emplace_back('+', column);
    CodeSpec c;
    c.justify = rng.percent(55);
    c.typeSize = rng.pick({10, 11, 12, 12, 12});
    c.spacing = rng.pick({"0", "0", "0", "0.5", "1"});
    if (rng.percent(20)) {
        c.byBaseline = true;
        // BL counts lines per two inches, so 12 is the same spacing as the default LD of 6; only
        // the written code differs.
        c.lines = 12;
    }
    return {{0, ruler_text(r), code_line_text(c)}, LayoutRole::body, c.typeSize, markers_of(r)};
}

GeneratedLayout table_layout(Rng& rng) {
    static constexpr char kKinds[] = {'+', '<', '!', '.', '.', ','};
    RulerColumns r;
    r.leftColumn = rng.between(9, 12);
    r.rightColumn = rng.between(72, 78);
    int column = rng.between(14, 22);
    int columns = rng.between(3, 5);
    r.tabs.emplace_back('+', rng.between(2, 4));
    for (int i = 0; i < columns; ++i) {
        // With five columns the last stop is at most 22 + 4 * 13 = 74, which still fits the two
        // hexadecimal digits of a marker.
        r.tabs.emplace_back(rng.pick(kKinds), column);
        column += rng.between(9, 13);
    }
    CodeSpec c;
    c.typeSize = rng.pick({9, 10, 10, 11});
    // Half the tables leave the FJ code out, which also ends justification.
    std::string code = code_line_text(c);
    // The line begins with "FJf;" here, since justify keeps its default; dropping those four
    // characters leaves, for example, "LD6;TS10;RP0;". A change to the order of codes in
    // code_line_text would break this.
    if (rng.percent(50)) code.erase(0, 4);
    return {{0, ruler_text(r), code}, LayoutRole::table, c.typeSize, markers_of(r)};
}

GeneratedLayout list_layout(Rng& rng) {
    RulerColumns r;
    r.leftColumn = rng.between(11, 15);
    r.rightColumn = rng.between(70, 75);
    r.firstLine = 0;
    r.tabs.emplace_back('+', rng.pick({3, 4, 5}));
    r.tabs.emplace_back('+', 10);
    CodeSpec c;
    c.typeSize = 12;
    c.spacing = rng.pick({"0", "0.25"});
    return {{0, ruler_text(r), code_line_text(c)}, LayoutRole::list, c.typeSize, markers_of(r)};
}

GeneratedLayout quote_layout(Rng& rng) {
    RulerColumns r;
    r.leftColumn = rng.between(18, 22);
    r.rightColumn = rng.between(62, 66);
    CodeSpec c;
    c.justify = true;
    c.byBaseline = rng.percent(50);
    c.lines = c.byBaseline ? 14 : 7;
    c.typeSize = 10;
    return {{0, ruler_text(r), code_line_text(c)}, LayoutRole::quote, c.typeSize, markers_of(r)};
}

} // namespace

std::string ruler_text(const RulerColumns& r) {
    std::string out;
    append_marker(out, '\\', r.leftColumn);
    append_marker(out, '/', r.rightColumn);
    // Zero is a real indent and is written as "#00;"; only a negative value leaves the marker out.
    if (r.firstLine >= 0) append_marker(out, '#', r.firstLine);
    for (const auto& [marker, column] : r.tabs) append_marker(out, marker, column);
    return out;
}

std::string code_line_text(const CodeSpec& c) {
    std::string out = c.justify ? "FJt;" : "FJf;";
    out += c.byBaseline ? "FDt;BL" + std::to_string(c.lines) + ";"
                        : "LD" + std::to_string(c.lines) + ";";
    out += "TS" + std::to_string(c.typeSize) + ";";
    out += std::string("RP") + c.spacing + ";";
    return out;
}

GeneratedLayout generated_layout(uint64_t seed, int n) {
    // The product wraps modulo 2^64. With a plain seed + n, layout 3 of seed 1 would equal layout
    // 2 of seed 2 whenever their roles matched; the multiplier keeps neighbouring seeds apart.
    Rng rng(seed * UINT64_C(0x9E3779B97F4A7C15) + static_cast<uint64_t>(n));
    // The cycle repeats every six layouts: 3 is a list, 5 a quote, 6 a table and 7 a body again.
    LayoutRole role = n == 1 ? LayoutRole::body : kRoleCycle[(n - 1) % 6];
    GeneratedLayout g = role == LayoutRole::body    ? body_layout(rng)
                      : role == LayoutRole::table ? table_layout(rng)
                      : role == LayoutRole::list  ? list_layout(rng)
                                                  : quote_layout(rng);
    // The role functions leave the number at 0, so it has to be filled in here.
    g.def.number = n;
    return g;
}

} // namespace twgen
