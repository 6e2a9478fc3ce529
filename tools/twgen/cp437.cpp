/*
 * Converts UTF-8 text to code page 437 one character at a time: a sequence is decoded to its code
 * point, ASCII passes through unchanged, and the rest is looked up in a small table. Malformed
 * input and characters outside the table throw, so no substitute byte reaches a document.
 */
#include "twgen/cp437.h"

#include <cstdint>
#include <stdexcept>

namespace twgen {

namespace {

struct Mapping {
    char32_t code;
    uint8_t byte;
};

// The letters and signs the samples and the generator use.
constexpr Mapping kMappings[] = {
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85},
    {U'å', 0x86}, {U'ç', 0x87}, {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B},
    {U'î', 0x8C}, {U'ì', 0x8D}, {U'Ä', 0x8E}, {U'Å', 0x8F}, {U'É', 0x90}, {U'æ', 0x91},
    {U'Æ', 0x92}, {U'ô', 0x93}, {U'ö', 0x94}, {U'ò', 0x95}, {U'û', 0x96}, {U'ù', 0x97},
    {U'ÿ', 0x98}, {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'¢', 0x9B}, {U'£', 0x9C}, {U'¥', 0x9D},
    {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2}, {U'ú', 0xA3}, {U'ñ', 0xA4}, {U'Ñ', 0xA5},
    {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8}, {U'½', 0xAB}, {U'¼', 0xAC}, {U'¡', 0xAD},
    {U'«', 0xAE}, {U'»', 0xAF}, {U'│', 0xB3}, {U'─', 0xC4}, {U'═', 0xCD}, {U'ß', 0xE1},
    {U'µ', 0xE6}, {U'±', 0xF1}, {U'°', 0xF8}, {U'·', 0xFA}, {U'²', 0xFD}, {U'\u00A0', 0xFF},
};

uint8_t byte_of(char32_t c) {
    for (const Mapping& m : kMappings)
        if (m.code == c) return m.byte;
    throw std::invalid_argument("no code page 437 byte for U+" + std::to_string(c));
}

// One UTF-8 sequence from text[i]; i moves past it.
char32_t decode(std::string_view text, size_t& i) {
    auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a sequence, so
    // they give -1 here.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) > text.size())
        throw std::invalid_argument("malformed UTF-8");
    // Keeps the payload bits of the lead byte: five, four or three for one, two or three further
    // bytes. For é, C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, which the table maps to 0x82.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        auto next = static_cast<uint8_t>(text[i++]);
        if ((next & 0xC0) != 0x80) throw std::invalid_argument("malformed UTF-8");
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

} // namespace

std::string to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = decode(utf8, i);
        out.push_back(static_cast<char>(c < 0x80 ? static_cast<uint8_t>(c) : byte_of(c)));
    }
    return out;
}

} // namespace twgen
