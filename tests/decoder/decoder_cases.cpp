#include "decoder_cases.h"

#include <gtest/gtest.h>

#include "test_document.h"

namespace kqtest {

namespace {

// More reads than any test document can need: a decoder that stops making
// progress fails instead of hanging.
constexpr int kMaxReads = 10000;

} // namespace

Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Calls text(std::string_view s) {
    Calls calls;
    for (char c : s) calls.push_back("char " + std::to_string(static_cast<unsigned char>(c)));
    return calls;
}

Calls spaces(int n) { return Calls(static_cast<size_t>(n), "char 32"); }

std::string plain_doc(const std::string& body, const std::vector<LayoutDef>& more) {
    std::vector<LayoutDef> layouts = {{1, "", ""}};
    layouts.insert(layouts.end(), more.begin(), more.end());
    return tw_document(body, layouts);
}

std::string eof_doc(const std::string& body) { return "\r\r" + body; }

Calls first_read_report(const Calls& layoutCalls, int fontSize, int spacing,
                        const Calls& attributes, int alignment) {
    return layoutCalls
         + Calls{"format 12 1 0 0", "fontsize " + std::to_string(fontSize)} + attributes
         + Calls{"format 12 " + std::to_string(alignment) + " 0 0",
                 "spacing 3 " + std::to_string(spacing) + " 0 0"};
}

Calls later_read_report(const Calls& layoutCalls, int fontSize, int spacing,
                        const Calls& attributes, int alignment) {
    return Calls{"fontsize " + std::to_string(fontSize)} + layoutCalls + attributes
         + Calls{"format 12 " + std::to_string(alignment) + " 0 0",
                 "spacing 3 " + std::to_string(spacing) + " 0 0"};
}

Calls empty_layout() { return {"format 21 0 0 0", "format 23 0 0 0"}; }

Calls plain_start() { return first_read_report(empty_layout()); }

Calls text_end() { return {"break 2", "return 0"}; }
Calls input_end() { return {"break 2", "return -1"}; }
Calls stop() { return {"return 0"}; }

DecoderCase body_case(std::string name, const std::string& body, const Calls& bodyCalls) {
    return {std::move(name), plain_doc(body), plain_start() + bodyCalls + text_end()};
}

Calls read_document(const std::string& document, uint32_t maxRead, const std::vector<int>& stops) {
    TestDocument doc(document);
    doc.file().maxRead = maxRead;
    doc.file().recordCalls = false;
    doc.recorder().stop_at(stops);
    Calls& calls = doc.recorder().calls;
    for (int i = 0; i < kMaxReads; ++i) {
        int32_t r = doc.read();
        bool textEnded = !calls.empty() && calls.back() == "break 2";
        calls.push_back("return " + std::to_string(r));
        if (r == -1 || textEnded) break;
    }
    return calls;
}

void expect_rows(const std::vector<DecoderCase>& cases) {
    for (const DecoderCase& c : cases) {
        for (uint32_t size : kReadSizes) {
            SCOPED_TRACE(c.name + ", host read size " + std::to_string(size));
            EXPECT_EQ(join(read_document(c.document, size, c.stops)), join(c.calls));
        }
    }
}

} // namespace kqtest
