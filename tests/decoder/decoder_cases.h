// Table-driven decoder tests: each case is a small document and the exact
// output calls of reading it to its end, with "read r" after each read:
// the raw trace (trace_line.h) of the document but for its section call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "doc_builder.h"
#include "recorder.h"
#include "trace_line.h"

namespace kqtest {

using Calls = std::vector<std::string>;

Calls operator+(Calls a, const Calls& b);

// One "char n" call for each byte of s.
Calls text(std::string_view s);
// n calls "char 32".
Calls spaces(int n);

// Layout 1 empty (an empty ruler and an empty code line), then the others.
std::string plain_doc(const std::string& body, const std::vector<LayoutDef>& more = {});
// A document without a layout table: its first two lines, both empty, stand
// in for layout 1; the text runs to the end of input.
std::string eof_doc(const std::string& body);

// What the first read reports before it decodes, after the calls of its
// first layout: alignment 1, the type size, and the common start.
Calls first_read_report(const Calls& layoutCalls, int fontSize = 0, int spacing = 240,
                        const Calls& attributes = {}, int alignment = 1);
// The first read of plain_doc or eof_doc up to its first byte.
Calls plain_start();
// The start of a later read: type size, layout calls, common start.
Calls later_read_report(const Calls& layoutCalls, int fontSize = 0, int spacing = 240,
                        const Calls& attributes = {}, int alignment = 1);
// The calls of an empty layout.
Calls empty_layout();

Calls text_end();   // a line "..LYT ": break 2, the read returns 0
Calls input_end();  // end of input: break 2, the read returns -1
Calls stop();       // the host answered 1: the read returns 0

struct DecoderCase {
    std::string name;      // the row's label in failure messages
    std::string document;
    Calls calls;           // every output call of every read, and "read r"
    std::vector<int> stops = {}; // break numbers (1-based) the host answers 1 to
};

// plain_doc(body): plain_start, the body's calls, the end of the text.
DecoderCase body_case(std::string name, const std::string& body, const Calls& bodyCalls);

// Reads the document to its end: until a read returns -1 or ends the text
// body. The host delivers at most maxRead bytes per Read (0: no limit) and
// answers 1 to the breaks numbered in stops.
Calls read_document(const std::string& document, uint32_t maxRead,
                    const std::vector<int>& stops = {});

// Host read sizes every table runs with.
inline constexpr uint32_t kReadSizes[] = {0, 1, 3, 7};

// The tables, one per concern; the resume test runs them all.
const std::vector<DecoderCase>& byte_table_cases();
const std::vector<DecoderCase>& bracketed_code_cases();
const std::vector<DecoderCase>& line_feed_cases();
const std::vector<DecoderCase>& layout_cases();
const std::vector<DecoderCase>& dot_command_cases();
const std::vector<DecoderCase>& line_start_cases();
const std::vector<DecoderCase>& read_cycle_cases();

// Each row of a table is a test of its own at each host read size: reading
// its document gives exactly its calls. A failure names the row and size:
//   ByteTable/DecoderRows.GiveExactlyTheirCalls/MidLine0x41_ReadSize3
using RowAtReadSize = std::tuple<DecoderCase, uint32_t>;
class DecoderRows : public ::testing::TestWithParam<RowAtReadSize> {};
std::string row_at_read_size_name(const ::testing::TestParamInfo<RowAtReadSize>& info);

// And each row's calls are what twconv -t raw writes for its document:
//   ByteTable/RowRawTrace.IsTwconvsRawTrace/MidLine0x41
class RowRawTrace : public ::testing::TestWithParam<DecoderCase> {};
std::string row_name(const ::testing::TestParamInfo<DecoderCase>& info);

// How gtest shows a row: by its label.
void PrintTo(const DecoderCase& row, std::ostream* os);

} // namespace kqtest

// The tests of a table named Table: every row at every host read size, and
// every row's raw trace.
#define KQ_DECODER_TABLE(Table, cases)                                                             \
    INSTANTIATE_TEST_SUITE_P(Table, DecoderRows,                                                   \
                             ::testing::Combine(::testing::ValuesIn(cases()),                      \
                                                ::testing::ValuesIn(::kqtest::kReadSizes)),        \
                             ::kqtest::row_at_read_size_name);                                     \
    INSTANTIATE_TEST_SUITE_P(Table, RowRawTrace, ::testing::ValuesIn(cases()), ::kqtest::row_name)
