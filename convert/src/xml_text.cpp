#include "xml_text.h"

#include <array>

#include "kq/support/byte_scan.h"
#include "decimal_text.h"

namespace kq::convert::detail {

namespace {

using kq::support::ByteBlock;
using kq::support::ByteMatches;
using kq::support::scan_bytes;

constexpr const char* kReplacement = "\uFFFD";

// What stands for a byte (size 0: the byte itself).
struct Entity {
    uint8_t size;
    char text[7];
};
constexpr std::array<Entity, 256> kEntities = [] {
    std::array<Entity, 256> t{};
    auto set = [&t](unsigned char c, const char* text) {
        Entity& e = t[c];
        while (text[e.size] != '\0') {
            e.text[e.size] = text[e.size];
            ++e.size;
        }
    };
    for (unsigned char c = 0; c < 0x20; ++c)
        if (c != '\t' && c != '\n') set(c, kReplacement);
    set(0x7F, kReplacement);
    set('&', "&amp;");
    set('<', "&lt;");
    set('>', "&gt;");
    set('"', "&quot;");
    return t;
}();

// The bytes with an entity, and 0xC2, which begins a C1 control (U+0080 to
// U+009F) when a byte up to 0x9F follows it.
constexpr auto may_need_entity = [](ByteBlock b) -> ByteMatches {
    return ((b < 0x20) & (b != '\t') & (b != '\n')) | (b == '&') | (b == '<') | (b == '>') | (b == '"') |
           (b == 0x7F) | (b == 0xC2);
};
constexpr auto may_need_entity_byte = [](unsigned char c) { return kEntities[c].size != 0 || c == 0xC2; };

} // namespace

void append_xml_escaped(std::string& out, std::string_view s) {
    const char* const p = s.data();
    std::size_t run = 0; // the first byte not yet appended
    scan_bytes(p, s.size(), may_need_entity, may_need_entity_byte, [&](std::size_t i) {
        if (i < run) return; // the second byte of a C1 control
        if (p[i] == '\xC2') {
            if (i + 1 == s.size() || static_cast<unsigned char>(p[i + 1]) > 0x9F) return;
            out.append(p + run, i - run);
            out += kReplacement;
            run = i + 2;
            return;
        }
        const Entity& e = kEntities[static_cast<unsigned char>(p[i])];
        out.append(p + run, i - run);
        out.append(e.text, e.size);
        run = i + 1;
    });
    out.append(p + run, s.size() - run);
}

void append_points(std::string& out, int64_t twips) {
    if (twips < 0) {
        out += '-';
        twips = -twips;
    }
    append_decimal(out, twips / 20);
    const int64_t hundredths = (twips % 20) * 5;
    if (hundredths != 0) {
        out += '.';
        out += char('0' + hundredths / 10);
        if (hundredths % 10 != 0) out += char('0' + hundredths % 10);
    }
    out += "pt";
}

} // namespace kq::convert::detail
