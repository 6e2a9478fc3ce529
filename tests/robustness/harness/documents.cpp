/*
 * Assembles test documents in memory and loads sample files from a folder, giving both out as
 * named byte vectors. Three of the local text functions hand their body and layouts to
 * tw_document, while odd_table spells out its table byte by byte. built_documents collects their
 * results with two short inline texts and an empty document; documents_in fills the same structure
 * from disk through file_bytes. Nothing is cached, so each call builds or reads everything again.
 */
#include "documents.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "doc_builder.h"

namespace kqrobust {

namespace {

using kqtest::LayoutDef;
using kqtest::tw_document;
using namespace std::string_literals; // the texts hold NUL bytes

// Copies by the string's stored length, so NUL bytes inside the text are kept.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Text, attributes, special characters, bracketed codes, line feeds and
// paragraph ends, leading spaces, dot commands and layout switches.
std::string letter() {
    // Some literals are split after a hex escape because an escape takes in every hex digit that
    // follows: written in one piece, \x1c and "cite" would begin with \x1cc. The s suffix at the
    // end covers the whole joined literal; without it the text would end at the NUL after "codes".
    std::string body =
        "   Dear \x12reader\x12,\n"
        "this line joins the one above.\n\n"
        "\x1c" "cite\x1c \x1dstrike\x1d \x1funder\x1f \x18" "a\x19" "b\x19" "c\x18" "d\x18\n"
        "\x14\x01\x02"
        "\tTabbed\tcolumns\x08\x04\x03\x08 hang here\x08\x05\x02\x0c\x05\x08 twelve\n"
        "\x08\x04\x05\x02\x0a\x05\x08\x08\x08\x41\x08" "codes\x00\x16\x0d\x1a\x1e\xe9\n"
        "..PAGE\r\n"
        "..HEAD2OC centred head\n"
        "..foot1er right foot\n"
        "..HEAD1OX\n"
        "...ABCDEFGHIJ\n"
        ".x not a command\n"
        "..LAYOUT002\n"
        "..TWFMT 003 taken as a dot command\n"
        "text in layout two\x14\x00\x00"
        "      indented by spaces\n"
        "..TWFMT 3\nrest of the next line is dropped\n"
        "in layout three\n"
        "..LAYOUT\n"s;
    return tw_document(body, {{1, "\\0B;/55;+14;!1E;,28;.32;<3C;#05;", "FJt;LD6;TS12;RP1;"},
                              {2, "\\00;/41;#0A;", "FJf;FDt;LD6;BL8;TS10.5;RP0.5;"},
                              {3, "+0A5;@22;\\05", "FDf;LD8;BL6;RP20;XX1;L;T;"}});
}

// Layouts in every window, and switches that reload the index.
std::string windows() {
    // Layouts 1000 and -12 have no entry in the list below; the other switches name numbers that
    // do, and 005 and 7 come after higher ones, so the lookup also has to go back.
    std::string body =
        "window zero\n..LAYOUT250\nwindow one\n..LAYOUT005\nback to zero\n"
        "..LAYOUT420\nwindow two\n..LAYOUT650\nthree\n..LAYOUT850\nfour\n"
        "..LAYOUT1000\nno window\n..LAYOUT-12\nnegative\n..LAYOUT 7 \nseven\n";
    std::vector<LayoutDef> layouts = {{1, "/50;", "FJt;"},       {5, "\\14;#02;", "LD3;"},
                                      {7, "+05;+0A;", "TS9;"},   {250, "/40;", "RP1;"},
                                      {420, ",10;", "FJt;"},     {650, "!20;", "BL12;"},
                                      {850, ".30;", "TS14;FJf;"}};
    return tw_document(body, layouts);
}

// A layout table of odd entries: other tags, short numbers, 200, an entry
// numbered 997 that ends the scan, an end-of-file mark inside an entry.
std::string odd_table() {
    std::string body = "odd\n..LAYOUT200\nx\n..LAYOUT009\ny\n..LAYOUT004\nz\n";
    std::string doc = body + "..LYT +++LIFETREE\r\n";
    doc += "LYT 004;LU\r\r";
    doc += "LYT 001;MR/30;\rFJt;\r";
    doc += "LYT 4;MR\\02;\rTS8;\r";
    doc += "LYT 200;MR/20;\r\r";
    doc += "LLYT 009;MR/10;\rTS7;\r";
    doc += "L\x1aYT 008;MR\r\r";
    doc += "LYT 997;MR\r\r";
    // Stands behind the 997 entry although the body switches to 009; the earlier 009 carries the
    // tag LLYT.
    doc += "LYT 009;MR/10;\rTS7;\r";
    return doc + "\x1a";
}

// More tab markers than the table holds, long leading space runs, a line-start look-ahead at the
// end of input.
std::string edges() {
    std::string ruler;
    // Gives +01; to +F1; for i from 0 to 15, then starts over at +01;, so the 40 markers hold 16
    // different values.
    for (int i = 0; i < 40; ++i) ruler += std::string("+") + "0123456789ABCDEF"[i % 16] + "1;";
    std::string body = "\n\n" + std::string(240, ' ') + "far\n" + "\x14\x12\x01" + "\x12" "open";
    std::string doc = tw_document(body + "\n..LAYOUT001\n", {{1, ruler, "FJt;FJf;FJt;LD;BL0;RP19.99;"}});
    // Added behind the finished document without a line feed, so the input stops inside a switch
    // line.
    return doc + "..LAYOUT0";
}

} // namespace

std::vector<NamedDocument> built_documents() {
    return {{"letter", bytes_of(letter())},
            {"windows", bytes_of(windows())},
            {"odd_table", bytes_of(odd_table())},
            {"edges", bytes_of(edges())},
            {"no_signature", bytes_of("no table at all\n..LAYOUT002\ntext\x14xy\n++LIFETREE ++++LIFETREE")},
            {"text_end_variants", bytes_of("a\n..LYT\nb\n..LYT ++\nhidden")},
            {"empty", {}}};
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that could not be opened yields no characters here, so the result is an empty vector
    // and not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<NamedDocument> documents_in(const std::string& folder) {
    std::vector<NamedDocument> docs;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an end iterator and the loop is
    // skipped instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".tw") continue;
        docs.push_back({entry.path().filename().string(), file_bytes(entry.path().string())});
    }
    // Directory order is unspecified; sorting by name keeps runs comparable between machines.
    std::sort(docs.begin(), docs.end(),
              [](const NamedDocument& a, const NamedDocument& b) { return a.name < b.name; });
    return docs;
}

} // namespace kqrobust
