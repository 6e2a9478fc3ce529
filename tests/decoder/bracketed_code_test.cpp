// Bracketed codes: 0x08, content, 0x08. The font-size code 05 02 n 05 and
// the indent-at-tab code 04 03; everything else is dropped.
#include <gtest/gtest.h>

#include "decoder_cases.h"

namespace kqtest {

namespace {

using namespace std::string_literals;

// Left margin 1440, right edge 12240, stops at 2880 and 4320, first line 720.
const LayoutDef kTabLayout = {1, "\\0B;/55;+14;!1E;#05;", ""};
// A stop's position is its hex number in the ruler times 144: +14 is 20, so 2880, and !1E is 30,
// so 4320. The sign picks the kind, + giving tabstop 1 and ! giving tabstop 3. The last number of
// format 13 is the left margin plus the first line, 1440 + 720 = 2160.
const Calls kTabLayoutCalls = {"format 13 1440 0 2160", "format 21 0 0 0", "tabstop 1 0 0 2880",
                               "tabstop 3 0 0 4320", "format 23 0 0 0"};

// After n tabs the code 04 03 uses pair n - 1 of the stop list and adds its position to the left
// margin. Two tabs reach the stop at 4320, so the row expects 4320 + 1440 = 5760. Only the first
// number of format 13 moves; the other two stay as the layout set them.
DecoderCase tab_case(std::string name, const std::string& body, const Calls& bodyCalls) {
    // kTabLayout stands where body_case would put an empty layout 1, so its calls open the
    // expected list in place of those of empty_layout.
    return {std::move(name), tw_document(body, {kTabLayout}),
            first_read_report(kTabLayoutCalls) + bodyCalls + text_end()};
}

// The call a 0x09 byte makes, n times over. n must not be negative, as the cast would turn it into
// a huge count.
Calls tabs(int n) { return Calls(static_cast<size_t>(n), "special 1"); }

// A \x escape takes in every hex digit after it, so a literal is split before text such as "AB" or
// "B". A body holding a zero byte needs the s suffix, or the string would end there. Row names
// become gtest names, so they must be unique and hold only letters, digits and underscores.
std::vector<DecoderCase> make_cases() {
    // The closing line feed gives "char 32" once the line has text, but "break 1 0" when it had
    // only tabs or codes. In IndentAtTabPastTheList the second layout rewrites only the stop and
    // the end of its list, pairs 0 and 1, so three tabs still find 5760 in pair 2.
    std::vector<DecoderCase> cases = {
        body_case("FontSize12", "\x08\x05\x02\x0C\x05\x08" "AB\n",
                  Calls{"fontsize 12"} + text("AB ")),
        body_case("FontSizeAfter04", "\x08\x04\x05\x02\x0A\x05\x08" "A\n",
                  Calls{"fontsize 10"} + text("A ")),
        body_case("FontSizeZero", "\x08\x05\x02\x00\x05\x08" "A\n"s, Calls{"fontsize 0"} + text("A ")),
        body_case("FontSize255", "\x08\x05\x02\xFF\x05\x08" "A\n",
                  Calls{"fontsize 255"} + text("A ")),
        // The size byte is never the closing 0x08.
        body_case("FontSizeByte08", "\x08\x05\x02\x08\x05\x08" "A\n",
                  Calls{"fontsize 8"} + text("A ")),
        body_case("FontSizeThenContentDropped", "\x08\x05\x02\x0C\x05XYZ\x08" "A\n",
                  Calls{"fontsize 12"} + text("A ")),
        body_case("FontSizeWithoutClosing05", "\x08\x05\x02\x0C\x06\x08" "A\n", text("A ")),
        body_case("FontSizeWithout02", "\x08\x05\x03\x0C\x05\x08" "A\n", text("A ")),
        body_case("FontSizeTwice", "\x08\x05\x02\x0C\x05\x08\x08\x05\x02\x09\x05\x08" "A\n",
                  Calls{"fontsize 12", "fontsize 9"} + text("A ")),
        // 08 08 is no empty code: the second 0x08 is content, the third closes.
        body_case("DoubleBracketIsNoEmptyCode", "\x08\x08\x41\x08" "B\n", text("B ")),
        body_case("ContentAfter04Is08", "\x08\x04\x08" "B\x08" "C\n", text("C ")),
        body_case("ContentAfter05Is08", "\x08\x05\x08" "B\x08" "C\n", text("C ")),
        body_case("Closing05Is08", "\x08\x05\x02\x0C\x08" "B\x08" "C\n", text("C ")),
        body_case("Code0404Then03", "\x08\x04\x04\x03\x08" "B\n", text("B ")),
        body_case("OtherContent", "\x08hello\n\x08" "B\n", text("B ")),
        {"UnclosedAtEndOfInput", eof_doc("A\x08\x05\x02\x0C"), plain_start() + text("A") + input_end()},
        {"SizeByteAtEndOfInput", eof_doc("A\x08\x05\x02"), plain_start() + text("A") + input_end()},

        tab_case("IndentAtTabAfterTwoTabs", "\t\t\x08\x04\x03\x08" "A\n",
                 tabs(2) + Calls{"format 13 5760 0 2160"} + text("A ")),
        tab_case("IndentAtTabAfterOneTab", "x\ty\x08\x04\x03\x08\n",
                 text("x") + tabs(1) + text("y") + Calls{"format 13 4320 0 2160", "char 32"}),
        // Before any tab the left indent stands alone.
        tab_case("IndentAtTabBeforeAnyTab", "\x08\x04\x03\x08" "A\n",
                 Calls{"format 13 1440 0 2160"} + text("A ")),
        // The third tab reaches the pair that ends the list: position -1.
        tab_case("IndentAtTabAtTerminator", "\t\t\t\x08\x04\x03\x08\n",
                 tabs(3) + Calls{"format 13 1439 0 2160", "break 1 0"}),
        // Pair 30 is the first-line pair, pair 31 is never written (-1).
        tab_case("IndentAtTab31Tabs", std::string(31, '\t') + "\x08\x04\x03\x08\n",
                 tabs(31) + Calls{"format 13 2160 0 2160", "break 1 0"}),
        tab_case("IndentAtTab32Tabs", std::string(32, '\t') + "\x08\x04\x03\x08\n",
                 tabs(32) + Calls{"format 13 1439 0 2160", "break 1 0"}),
        tab_case("IndentAtTab33Tabs", std::string(33, '\t') + "\x08\x04\x03\x08\n",
                 tabs(33) + Calls{"format 13 1440 0 2160", "break 1 0"}),
        tab_case("IndentAtTabContentDropped", "\t\x08\x04\x03XY\x05\x02\x0C\x05\x08" "A\n",
                 tabs(1) + Calls{"format 13 4320 0 2160"} + text("A ")),
        tab_case("TabCountRestartsAfterLineFeed", "\tA\n\x08\x04\x03\x08" "B\n",
                 tabs(1) + text("A ") + Calls{"format 13 1440 0 2160"} + text("B ")),
        tab_case("TabCountRestartsAfterParagraphEnd", "\t\x14xy\x08\x04\x03\x08" "B\n",
                 tabs(1) + Calls{"break 1 0", "format 13 1440 0 2160"} + text("B ")),
        tab_case("TabCountRestartsAfterBreak", "\t\n\t\x08\x04\x03\x08" "B\n",
                 tabs(1) + Calls{"break 1 0"} + tabs(1) + Calls{"format 13 4320 0 2160"} + text("B ")),
        // Pairs past the end of the list keep what an earlier layout stored.
        {"IndentAtTabPastTheList",
         tw_document("..LAYOUT002\n\t\t\t\x08\x04\x03\x08\n",
                     {{1, "+14;+1E;+28;", ""}, {2, "+0A;", ""}}),
         first_read_report({"format 21 0 0 0", "tabstop 1 0 0 2880", "tabstop 1 0 0 4320", "tabstop 1 0 0 5760",
                            "format 23 0 0 0"})
             + text("..LAYOUT002")
             + Calls{"break 1 0", "format 21 0 0 0", "tabstop 1 0 0 1440", "format 23 0 0 0"} + tabs(3)
             + Calls{"format 13 5760 2880 0", "break 1 0"} + text_end()},
        body_case("IndentAtTabPlainLayout", "\x08\x04\x03\x08" "A\n",
                  Calls{"format 13 0 2880 0"} + text("A ")),
    };
    return cases;
}

} // namespace

const std::vector<DecoderCase>& bracketed_code_cases() {
    // Built on the first call and kept to the end of the program, so the reference stays valid.
    // That call must come after this file's globals are initialised, since the rows copy
    // kTabLayout and kTabLayoutCalls.
    static const std::vector<DecoderCase> cases = make_cases();
    return cases;
}

// At read size 1 every byte of a code arrives in a Read of its own, so these rows also check that
// a code split between reads gives the same calls. No row here sets stops, so each raw trace is
// compared whole.
KQ_DECODER_TABLE(BracketedCode, bracketed_code_cases);

} // namespace kqtest
