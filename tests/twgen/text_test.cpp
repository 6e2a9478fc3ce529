// The small languages of twgen: the samples' markup, code page 437 text,
// and mixes on the command line (sizes are the support library's).
#include <gtest/gtest.h>

#include <stdexcept>

#include "twgen/cp437.h"
#include "twgen/markup.h"
#include "twgen/mix.h"

namespace twgentest {
namespace {

// Checks the text parsers with small literal inputs, without generating or decoding a document.
// The expected bodies split string literals after a hex escape, since "\x12a" would be read as one
// longer escape that takes in the letter. Numbers in the markup have two bases: {fs 12} is decimal
// and gives the byte 0x0C, while {16} is hexadecimal and gives 0x16.
TEST(Markup, SignsBecomeTheFormatsBytes) {
    struct Case {
        const char* markup;
        std::string body;
    };
    const Case cases[] = {
        {"one\ntwo", "one\r\ntwo"},
        {"end¶\nnext", std::string("end\x14\r\nnext")},
        {"end¶\n\nnext", std::string("end\x14\r\n\r\nnext")},
        {"*a*_b_~c~^d^`e`|f|", "\x12" "a\x12\x1F" "b\x1F\x1D" "c\x1D\x19" "d\x19\x18" "e\x18\x1C" "f\x1C"},
        {"{fs 12}x", std::string("\x08\x05\x02\x0C\x05\x08x", 7)},
        {"{fs4 10}", std::string("\x08\x04\x05\x02\x0A\x05\x08", 7)},
        {"1.\t{it}x", "1.\t\x08\x04\x03\x08x"},
        {"a{16}b", "a\x16" "b"},
        {"Café £3 ½", "Caf\x82 \x9C" "3 \xAB"},
        {"..LAYOUT005\n", "..LAYOUT005\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(twgen::markup_to_body(c.markup), c.body) << c.markup;
}

TEST(Markup, UnknownCommandsAndCharactersAreErrors) {
    EXPECT_THROW(twgen::markup_to_body("{bold}"), std::invalid_argument);
    EXPECT_THROW(twgen::markup_to_body("{fs 12"), std::invalid_argument);
    EXPECT_THROW(twgen::to_cp437("€"), std::invalid_argument); // not in code page 437
    EXPECT_THROW(twgen::to_cp437("\xC3"), std::invalid_argument); // cut UTF-8
}

TEST(MixText, PresetsAndOverrides) {
    twgen::Mix tables = twgen::parse_mix("tables");
    // Compared with a default Mix and not with a number, so the preset's weight can be tuned
    // without breaking the test.
    EXPECT_GT(tables.table, twgen::Mix{}.table);
    twgen::Mix m = twgen::parse_mix("tables,accents=10,cross=0");
    EXPECT_EQ(m.table, tables.table);
    EXPECT_EQ(m.accents, 10u);
    EXPECT_EQ(m.cross, 0u);
    twgen::Mix plain = twgen::parse_mix("plain");
    EXPECT_EQ(plain.attributes, 0u);
    EXPECT_EQ(plain.table, 0u);
    EXPECT_EQ(twgen::parse_mix("prose=1,blank=0").blank, 0u);
    // A preset name is accepted only in first place, so "prose,tables" fails, while
    // "prose=1,blank=0" above needs no preset at all.
    for (const char* bad : {"", "nosuch", "prose=x", "accents=101", "colour=3", "prose,tables"})
        EXPECT_THROW(twgen::parse_mix(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace twgentest
