// How names and values from outside are shown in messages: controls
// escaped, on one line, and a long one cut in its middle, never inside a
// UTF-8 sequence.
#include <gtest/gtest.h>

#include <string>

#include "kq/support/shown_text.h"

namespace supporttest {
namespace {

using kq::support::shown;
using kq::support::shown_line;

std::string times(std::size_t n, const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ShownText, ControlsAreEscapedAndLongTextCutInTheMiddle) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string longest(200, 'a');
    const Case cases[] = {
        {"plain", "plain name.tw", "plain name.tw"},
        {"newline and tab", "a\nb\tc", "a\\nb\\tc"},
        {"other controls", std::string("\x1b[31m\r\x00", 7), "\\x1b[31m\\x0d\\x00"},
        {"delete", "\x7f", "\\x7f"},
        {"backslash stays", "back\\slash", "back\\slash"},
        {"UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"C1 controls", "a\xC2\x9B" "1m\xC2\x85", "a\\u009b1m\\u0085"},
        {"U+00A0 and after stay", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        {"200 bytes whole", longest, longest},
        {"201 bytes cut", longest + "b", std::string(98, 'a') + "..." + std::string(97, 'a') + "b"},
        // 'a' then 2-byte characters: byte 97 starts one, so the head ends
        // before it rather than in the middle of the one at 97 to 98.
        {"cut between characters", "a" + times(150, "\xC3\xA9"),
         "a" + times(48, "\xC3\xA9") + "..." + times(49, "\xC3\xA9")},
        {"escapes counted after the cut", std::string(300, '\n'),
         times(98, "\\n") + "..." + times(98, "\\n")},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.shown) << c.name;
}

TEST(ShownText, ALineIsEscapedButNeverCut) {
    const std::string line = "twconv: " + std::string(300, 'x') + "\x1b";
    EXPECT_EQ(shown_line(line), "twconv: " + std::string(300, 'x') + "\\x1b");
}

} // namespace
} // namespace supporttest
