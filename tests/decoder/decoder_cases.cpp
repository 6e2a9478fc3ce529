#include "decoder_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kq/convert.h"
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
    // Here the layout calls come first and a fixed "format 12 1 0 0" precedes the type size;
    // later_read_report has no such fixed call and puts the type size before the layout calls.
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

Calls text_end() { return {"break 2 0", "read 0"}; }
Calls input_end() { return {"break 2 0", "read -1"}; }
Calls stop() { return {"read 0"}; }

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
        bool textEnded = !calls.empty() && calls.back() == "break 2 0";
        calls.push_back(read_line(r));
        if (r == -1 || textEnded) break;
    }
    return calls;
}

TEST_P(DecoderRows, GiveExactlyTheirCalls) {
    const auto& [row, readSize] = GetParam();
    EXPECT_EQ(join(read_document(row.document, readSize, row.stops)), join(row.calls));
}

std::string row_at_read_size_name(const ::testing::TestParamInfo<RowAtReadSize>& info) {
    return std::get<0>(info.param).name + "_ReadSize" + std::to_string(std::get<1>(info.param));
}

namespace {

// The lines of the raw trace twconv writes for the document.
Calls raw_trace(const std::string& document) {
    static const kq::convert::Converter converter;
    kq::convert::Options options;
    options.format = kq::convert::Format::Raw;
    std::string raw;
    const kq::convert::Result r = converter.convert(
        kq::convert::Input::bytes(document.data(), document.size()), kq::convert::Output::buffer(raw), options);
    if (!r.ok()) ADD_FAILURE() << r.error;
    Calls lines;
    for (size_t start = 0, end; (end = raw.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(raw.substr(start, end - start));
    return lines;
}

} // namespace

// twconv calls VwStreamSection after the open, which the tables' reads do
// not: the trace's first line is that call, the rest is the row's calls. A
// row whose host stops at breaks differs from twconv, which goes on at every
// break, after its first stop: up to it the two agree, and from the start
// the trace is what the recorder reads of the document without a stop.
TEST_P(RowRawTrace, IsTwconvsRawTrace) {
    const DecoderCase& row = GetParam();
    const Calls trace = raw_trace(row.document);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), call_line<SO_PUTSECTION>(0, 0, 0));
    const Calls afterSection(trace.begin() + 1, trace.end());
    if (row.stops.empty()) {
        EXPECT_EQ(join(afterSection), join(row.calls));
        return;
    }
    const auto firstReadEnd = std::find_if(row.calls.begin(), row.calls.end(),
                                           [](const std::string& line) { return line.starts_with("read "); });
    const Calls firstRead(row.calls.begin(), firstReadEnd);
    ASSERT_GE(afterSection.size(), firstRead.size());
    EXPECT_EQ(join(Calls(afterSection.begin(), afterSection.begin() + static_cast<std::ptrdiff_t>(firstRead.size()))),
              join(firstRead));
    EXPECT_EQ(join(afterSection), join(read_document(row.document, 0)));
}

std::string row_name(const ::testing::TestParamInfo<DecoderCase>& info) { return info.param.name; }

void PrintTo(const DecoderCase& row, std::ostream* os) { *os << row.name; }

} // namespace kqtest
