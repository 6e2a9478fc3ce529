/*
 * Reads the text of a mix into a Mix and produces the help for it. parse_mix starts from the
 * defaults or a preset, then applies key=value items from left to right, so a later item overrides
 * an earlier one. The preset table serves both the parser and the help, so a new preset appears in
 * both.
 */
#include "twgen/mix.h"

#include <charconv>
#include <stdexcept>

namespace twgen {

namespace {

struct Preset {
    std::string_view name;
    std::string_view what;
    Mix mix;
};

Mix prose_only() {
    Mix m;
    m.heading = 4, m.list = 0, m.table = 0, m.dots = 0, m.layout = 0;
    return m;
}

Mix tables_heavy() {
    Mix m;
    m.prose = 30, m.table = 40, m.list = 10;
    return m;
}

Mix switching() {
    Mix m;
    m.layout = 40, m.table = 15, m.cross = 25;
    return m;
}

// Builds on prose_only, so lists, tables, dots and layout switches are already at zero.
Mix plain() {
    Mix m = prose_only();
    m.heading = 0, m.attributes = 0, m.accents = 0;
    return m;
}

const Preset kPresets[] = {
    {"default", "every kind of block", Mix{}},
    {"prose", "paragraphs, headings and empty lines only", prose_only()},
    {"tables", "mostly tab-stop tables and lists", tables_heavy()},
    {"layouts", "many layout switches, often across windows", switching()},
    {"plain", "paragraphs of plain text: no attributes, accents or codes", plain()},
};

// Returns a pointer into the caller's Mix, or null for an unknown key. A new key also needs a
// place in the help text, and in is_percent if it is a chance.
unsigned* field(Mix& m, std::string_view key) {
    if (key == "prose") return &m.prose;
    if (key == "heading") return &m.heading;
    if (key == "list") return &m.list;
    if (key == "table") return &m.table;
    if (key == "dots") return &m.dots;
    if (key == "layout") return &m.layout;
    if (key == "blank") return &m.blank;
    if (key == "attributes") return &m.attributes;
    if (key == "accents") return &m.accents;
    if (key == "cross") return &m.cross;
    return nullptr;
}

bool is_percent(std::string_view key) {
    return key == "attributes" || key == "accents" || key == "cross";
}

void apply_pair(Mix& m, std::string_view item) {
    size_t eq = item.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument("mix: \"" + std::string(item) + "\" is neither a preset nor key=value");
    std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    unsigned* target = field(m, key);
    if (target == nullptr) throw std::invalid_argument("mix: unknown key \"" + std::string(key) + "\"");
    unsigned v = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole value must be digits: a sign, a space, an empty value or trailing text is refused,
    // as is a number too large for unsigned. "cross=101" fails as a percentage, while "prose=101"
    // is a valid weight.
    if (ec != std::errc{} || end != value.data() + value.size() || (is_percent(key) && v > 100) || v > 1000)
        throw std::invalid_argument("mix: bad value for \"" + std::string(key) + "\": \"" +
                                    std::string(value) + "\"");
    *target = v;
}

} // namespace

Mix parse_mix(std::string_view text) {
    Mix m;
    bool first = true;
    // The test of first sends an empty text through the loop once, where apply_pair refuses it for
    // having no '='. A single trailing comma is accepted, since nothing is left after it.
    while (!text.empty() || first) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        bool preset = false;
        for (const Preset& p : kPresets) {
            // A preset replaces the whole mix, so it may only come first; later, its bare name is
            // refused. "prose" is both preset and key, and the '=' in "prose=30" tells them apart.
            if (first && item == p.name) {
                m = p.mix;
                preset = true;
            }
        }
        if (!preset) apply_pair(m, item);
        first = false;
    }
    return m;
}

std::string mix_help() {
    std::string text = "Presets:\n";
    // Pads names to ten columns. A name longer than ten characters would make the unsigned
    // subtraction wrap round.
    for (const Preset& p : kPresets)
        text += "  " + std::string(p.name) + std::string(10 - p.name.size(), ' ') + std::string(p.what) + "\n";
    text += "Weights: prose heading list table dots layout blank (0..1000)\n"
            "Chances in percent: attributes accents cross\n"
            "Example: --mix tables,accents=10,cross=0\n";
    return text;
}

} // namespace twgen
