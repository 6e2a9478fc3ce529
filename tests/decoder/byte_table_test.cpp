// Every byte value of the text body, in the middle of a line and at the
// start of one, and the attribute bytes in sequence.
#include <gtest/gtest.h>

#include <cstdio>

#include "decoder_cases.h"

namespace kqtest {

namespace {

std::string hex_name(const char* prefix, int b) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02X", prefix, b);
    return name;
}

// The call a single byte makes in the middle of a line, for the bytes that
// make at most one call and read nothing after them.
Calls single_byte_calls(int b) {
    switch (b) {
    case 0x00: return {"special 6"};
    case 0x09: return {"special 1"};
    case 0x12: return {"format 8 2 1 0"};
    case 0x16: return {"special 3"};
    case 0x18: return {"format 8 11 1 0"};
    case 0x19: return {"format 8 10 1 0"};
    case 0x1C: return {"format 8 12 1 0"};
    case 0x1D: return {"format 8 8 1 0"};
    case 0x1F: return {"format 8 4 1 0"};
    default: return b >= 0x20 ? Calls{"char " + std::to_string(b)} : Calls{};
    }
}

// "A", the byte, "B" and a line feed.
DecoderCase mid_line_case(int b) {
    std::string name = hex_name("MidLine0x", b);
    std::string body = std::string("A") + static_cast<char>(b) + "B\n";
    switch (b) {
    case 0x08: // a bracketed code that never closes runs to the end of input
        return {name, plain_doc(body), plain_start() + text("A") + input_end()};
    case 0x0A: // a line feed after text joins the lines with a space
        return body_case(name, body, text("A B "));
    case 0x14: // a paragraph end drops "B" and the line feed, then breaks
        return body_case(name, body, text("A") + Calls{"break 1 0"});
    default:
        return body_case(name, body, text("A") + single_byte_calls(b) + text("B "));
    }
}

// The byte first on the line, then "B" and a line feed.
DecoderCase line_start_case(int b) {
    std::string name = hex_name("LineStart0x", b);
    std::string body = std::string(1, static_cast<char>(b)) + "B\n";
    switch (b) {
    case 0x08:
        return {name, plain_doc(body), plain_start() + input_end()};
    case 0x0A: // no text yet: a break
        return body_case(name, body, Calls{"break 1 0"} + text("B "));
    case 0x14:
        return body_case(name, body, Calls{"break 1 0"});
    case 0x20: // a single leading space is absorbed
        return body_case(name, body, text("B "));
    default:
        return body_case(name, body, single_byte_calls(b) + text("B "));
    }
}

std::vector<DecoderCase> make_cases() {
    std::vector<DecoderCase> cases;
    for (int b = 0; b < 256; ++b) cases.push_back(mid_line_case(b));
    for (int b = 0; b < 256; ++b) cases.push_back(line_start_case(b));

    cases.push_back({"EndOfInput", eof_doc("AB"), plain_start() + text("AB") + input_end()});
    cases.push_back({"EmptyDocument", "", plain_start() + input_end()});
    cases.push_back({"ByteFFIsAText", eof_doc("\xFF\xFF"),
                     plain_start() + Calls{"char 255", "char 255"} + input_end()});

    cases.push_back(body_case("ToggleTwoOnAndOff", "\x12\x78\x12\n",
                              {"format 8 2 1 0", "char 120", "format 8 2 0 0", "char 32"}));
    cases.push_back(body_case("Toggle12", "\x1C" "a\x1C" "b\n",
                              {"format 8 12 1 0", "char 97", "format 8 12 0 0", "char 98",
                               "char 32"}));
    cases.push_back(body_case("Toggle8", "\x1D" "a\x1D" "b\n",
                              {"format 8 8 1 0", "char 97", "format 8 8 0 0", "char 98",
                               "char 32"}));
    cases.push_back(body_case("Toggle4", "\x1F" "a\x1F" "b\n",
                              {"format 8 4 1 0", "char 97", "format 8 4 0 0", "char 98",
                               "char 32"}));
    // 0x18 and 0x19: each first switches the other one's attribute off.
    cases.push_back(body_case("Pair18Then19", "\x18\x19\x19x\n",
                              {"format 8 11 1 0", "format 8 11 0 0", "format 8 10 1 0",
                               "char 120", "char 32"}));
    cases.push_back(body_case("Pair19Then19", "\x19\x19x\n",
                              {"format 8 10 1 0", "format 8 10 0 0", "char 120", "char 32"}));
    cases.push_back(body_case("Pair18Then18", "\x18\x18x\n",
                              {"format 8 11 1 0", "format 8 11 0 0", "char 120", "char 32"}));
    cases.push_back(body_case("Pair19Then18", "\x19\x18\x18x\n",
                              {"format 8 10 1 0", "format 8 10 0 0", "format 8 11 1 0",
                               "char 120", "char 32"}));
    cases.push_back(body_case("AllSixAttributesOn", "\x12\x1C\x1F\x18\x1D" "a\n",
                              {"format 8 2 1 0", "format 8 12 1 0", "format 8 4 1 0",
                               "format 8 11 1 0", "format 8 8 1 0", "char 97", "char 32"}));
    cases.push_back(body_case("NoCallBytes", "\x0D\x1A\x1E\xE9\n", {"char 233", "char 32"}));
    return cases;
}

} // namespace

const std::vector<DecoderCase>& byte_table_cases() {
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

KQ_DECODER_TABLE(ByteTable, byte_table_cases);

} // namespace kqtest
