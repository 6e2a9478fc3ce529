// HTML and JSON escape a paragraph's text many bytes at a time: every
// character that must be escaped is, wherever it stands against those
// blocks' edges, in lines of every length up to a few blocks, among one-byte
// and two-byte characters (the lead byte 0xC2 among them, which begins the
// C1 controls too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_helper.h"

namespace kqtest {
namespace {

struct Special {
    char byte;            // in the document (code page 1252)
    const char* html;     // as HTML writes it
    const char* json;     // as JSON writes it
};

const Special kSpecials[] = {
    {'&', "&amp;", "&"},       {'<', "&lt;", "<"},       {'>', "&gt;", ">"},
    {'"', "&quot;", "\\\""},   {'\\', "\\", "\\\\"},     {'\x7F', "\uFFFD", "\x7F"},
    {'\xA1', "\u00A1", "\u00A1"}, // C2 A1: a lead byte of the C1 range, not a control
};

struct Filler {
    const char* name;
    char byte;
    const char* shown;
};

const Filler kFillers[] = {{"x", 'x', "x"}, {"e-acute", '\xE9', "\u00E9"}, {"inverted-!", '\xA1', "\u00A1"}};

// The texts between `open`...`>` (or right after `open`) and `close`, in order.
std::vector<std::string> texts_between(const std::string& out, const std::string& open, const std::string& close,
                                       bool openEndsAtTagEnd) {
    std::vector<std::string> texts;
    for (std::size_t at = out.find(open); at != std::string::npos; at = out.find(open, at)) {
        std::size_t from = at + open.size();
        if (openEndsAtTagEnd) from = out.find('>', at) + 1;
        const std::size_t to = out.find(close, from);
        if (to == std::string::npos) break;
        texts.push_back(out.substr(from, to - from));
        at = to;
    }
    return texts;
}

TEST(Escaping, EveryPositionOfEveryLineLengthInHtmlAndJson) {
    for (const Format format : {Format::Html, Format::Json}) {
        for (const Filler& filler : kFillers) {
            for (const Special& special : kSpecials) {
                std::string body;
                std::vector<std::string> expected;
                for (std::size_t length = 1; length <= 40; ++length) {
                    for (std::size_t at = 0; at < length; ++at) {
                        std::string line, shown;
                        for (std::size_t i = 0; i < length; ++i) {
                            line += i == at ? special.byte : filler.byte;
                            shown += i == at ? (format == Format::Html ? special.html : special.json) : filler.shown;
                        }
                        body += line + "\x14\r\n";
                        expected.push_back(shown);
                    }
                }
                kq::convert::Options o = options_for(format);
                o.codepage = 1252;
                const std::string out = convert_bytes(tw_document(body), o);
                const std::vector<std::string> got = format == Format::Html
                                                         ? texts_between(out, "<p ", "</p>", true)
                                                         : texts_between(out, "\"runs\":[{\"text\":\"", "\"}]", false);
                ASSERT_EQ(got.size(), expected.size()) << format_name(format) << " " << filler.name;
                for (std::size_t k = 0; k < got.size(); ++k) {
                    if (got[k] == expected[k]) continue;
                    ADD_FAILURE() << format_name(format) << ", filler " << filler.name << ", special byte "
                                  << int(static_cast<unsigned char>(special.byte)) << ": expected\n"
                                  << expected[k] << "\ngot\n" << got[k];
                    break;
                }
            }
        }
    }
}

} // namespace
} // namespace kqtest
