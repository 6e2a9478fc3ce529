// Command lines: "..PAGE", "..HEAD"/"..FOOT" with digits and a placement
// letter, "..." with eight bytes, and words broken off.
#include <gtest/gtest.h>

#include "decoder_cases.h"

namespace kqtest {

namespace {

using namespace std::string_literals;

// "..HEAD1E" or similar, the placement byte, a line feed and a line "A".
DecoderCase placement_case(std::string name, const std::string& command, char letter, int code) {
    // The line feed right after the command is expected as "break 1 0", while the one that ends
    // the line "A" is expected as a blank. The placement letter belongs to the echoed command:
    // "..HEAD1E" with 'R' must echo "..HEAD1ER" and then report "format 12 2 0 0".
    return body_case(std::move(name), command + letter + "\nA\n",
                     text(command + letter)
                         + Calls{"format 12 " + std::to_string(code) + " 0 0", "break 1 0"}
                         + text("A "));
}

// The bytes of a command are expected as text as well, ahead of the call they lead to. A word
// broken off has no call, just the echo of the bytes that matched. The last six rows of the list
// use eof_doc, because their input has to stop inside or right behind a command with no line feed
// after it.
std::vector<DecoderCase> make_cases() {
    // In "..HEADER" no digits stand between the word and its tail, so E follows at once and R is
    // the placement letter, giving code 2. In "..FOOTNOTE" the N is neither a digit nor E or O: it
    // ends the command, is echoed with it, and only "OTE" is decoded as text.
    std::vector<DecoderCase> cases = {
        body_case("Page", "..PAGE\r\nA\n", text("..PAGE") + Calls{"special 4", "break 1 0"} + text("A ")),
        body_case("PageLowerCase", "..page\r\nA\n",
                  text("..page") + Calls{"special 4", "break 1 0"} + text("A ")),
        body_case("PageMixedCase", "..pAgE\nA\n",
                  text("..pAgE") + Calls{"special 4", "break 1 0"} + text("A ")),
        body_case("PageThenText", "..PAGEant\n", text("..PAGE") + Calls{"special 4"} + text("ant ")),
        body_case("Head2OC", "..HEAD2OC\nA\n",
                  text("..HEAD2OC") + Calls{"format 12 3 0 0", "break 1 0"} + text("A ")),
        body_case("Foot1er", "..foot1er\nA\n",
                  text("..foot1er") + Calls{"format 12 2 0 0", "break 1 0"} + text("A ")),
        // A byte that is no placement letter is decoded next, as text.
        body_case("Head1OX", "..HEAD1OX\n", text("..HEAD1O") + Calls{"format 12 1 0 0"} + text("X ")),
        body_case("Header", "..HEADER\nA\n",
                  text("..HEADER") + Calls{"format 12 2 0 0", "break 1 0"} + text("A ")),
        body_case("HeadMixedCase", "..hEaD1eR\nA\n",
                  text("..hEaD1eR") + Calls{"format 12 2 0 0", "break 1 0"} + text("A ")),
        body_case("HeadManyDigits", "..HEAD123EC\nA\n",
                  text("..HEAD123EC") + Calls{"format 12 3 0 0", "break 1 0"} + text("A ")),
        body_case("HeadPlacementThenText", "..HEAD1ECtitle\n",
                  text("..HEAD1EC") + Calls{"format 12 3 0 0"} + text("title ")),
        body_case("HeadOtherTail", "..HEAD1X\nA\n", text("..HEAD1X") + Calls{"break 1 0"} + text("A ")),
        body_case("HeadPlacementLineFeed", "..HEAD1E\nA\n",
                  text("..HEAD1E") + Calls{"format 12 1 0 0", "break 1 0"} + text("A ")),
        body_case("Footnote", "..FOOTNOTE\n", text("..FOOTN") + text("OTE ")),
        // The CR that ends the digits is passed on too.
        body_case("HeadThenCR", "..HEAD\r\nA\n", text("..HEAD\r") + Calls{"break 1 0"} + text("A ")),
        body_case("ThreeDots", "...ABCDEFGHIJ\n", text("...ABCDEFGH") + text("IJ ")),
        // The eighth byte is echoed, not decoded.
        body_case("ThreeDotsEighthByte", "...ABCDEFG\x12\n", text("...ABCDEFG\x12") + Calls{"break 1 0"}),
        body_case("ThreeDotsTakeLineFeeds", "...AB\nCD\nEFG\n", text("...AB\nCD\nEF") + text("G ")),
        body_case("DotDotX", "..X\n", text("..X") + Calls{"break 1 0"}),
        body_case("DotDotNul", "..\0A\n"s, text("..\0"s) + text("A ")),
        // A byte that breaks a command word is decoded next, as text.
        body_case("HeadBrokenOff", "..HEX\n", text("..HE") + text("X ")),
        body_case("PageBrokenOff", "..PAY\n", text("..PA") + text("Y ")),
        body_case("FootBrokenOff", "..FOx\n", text("..FO") + text("x ")),
        body_case("BrokenByAttribute", "..PA\x12GE\n",
                  text("..PA") + Calls{"format 8 2 1 0"} + text("GE ")),
        body_case("BrokenByLineFeed", "..HE\nA\n", text("..HE") + Calls{"break 1 0"} + text("A ")),
        body_case("LeadingSpacesThenCommand", "   ..PAGE\nA\n",
                  spaces(2) + text("..PAGE") + Calls{"special 4", "break 1 0"} + text("A ")),
        {"EndAfterDots", eof_doc("\n.."), plain_start() + Calls{"break 1 0"} + text("..") + input_end()},
        {"EndInWord", eof_doc("\n..HEA"), plain_start() + Calls{"break 1 0"} + text("..HEA") + input_end()},
        {"EndAfterDigits", eof_doc("\n..HEAD12"),
         plain_start() + Calls{"break 1 0"} + text("..HEAD12") + input_end()},
        {"EndAsPlacement", eof_doc("\n..HEAD1E"),
         plain_start() + Calls{"break 1 0"} + text("..HEAD1E") + Calls{"format 12 1 0 0"} + input_end()},
        {"EndInThreeDots", eof_doc("\n...AB"),
         plain_start() + Calls{"break 1 0"} + text("...AB") + input_end()},
        {"EndAfterPage", eof_doc("\n..PAGE"),
         plain_start() + Calls{"break 1 0"} + text("..PAGE") + Calls{"special 4"} + input_end()},
    };
    // Each letter is listed in both cases, which must not change the code. A and M are expected to
    // give the same code as L, and so is a byte that is no placement letter (Head1OX above).
    const struct {
        char letter;
        int code;
    } placements[] = {{'L', 1}, {'l', 1}, {'R', 2}, {'r', 2}, {'C', 3}, {'c', 3},
                      {'A', 1}, {'a', 1}, {'M', 1}, {'m', 1}};
    // Ten letters after two command forms make twenty cases. The forms differ in the word, in
    // having a digit or none, and in the tail letter with its case, so the letter's code is shown
    // not to depend on these.
    for (const auto& p : placements) {
        // The std::string is needed: adding a char to a bare literal would move the pointer
        // instead of appending. The letter keeps its case, so "PlacementE_L" and "PlacementE_l"
        // remain different names.
        cases.push_back(placement_case(std::string("PlacementE_") + p.letter, "..HEAD1E", p.letter, p.code));
        cases.push_back(placement_case(std::string("Placemento_") + p.letter, "..FOOTo", p.letter, p.code));
    }
    return cases;
}

} // namespace

// The table is built at the first call and kept until the program ends, so the reference stays
// valid, and a caller that runs during static initialisation still gets a full table.
const std::vector<DecoderCase>& dot_command_cases() {
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

// The macro takes the name of the function, not a finished vector.
KQ_DECODER_TABLE(DotCommand, dot_command_cases);

} // namespace kqtest
