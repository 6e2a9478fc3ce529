// Small documents that exercise every kind of output call: attributes,
// paragraph ends, line feeds, tabs, a layout switch, a page, font sizes.
#pragma once

#include <string>
#include <vector>

#include "doc_builder.h"

namespace kqtest {

inline const std::vector<LayoutDef>& test_layouts() {
    static const std::vector<LayoutDef> layouts = {
        {1, "\\0B;/55;+14;!1E;,28;.32;<3C;#05;", "FJt;LD6;TS12;RP1;"},
        {2, "\\05;/50;+0A;#0A;", "TS10;RP0;"},
    };
    return layouts;
}

struct NamedDocument {
    const char* name;
    std::string bytes;
};

inline const std::vector<NamedDocument>& test_documents() {
    using namespace std::string_literals; // the documents hold NUL bytes
    static const std::vector<NamedDocument> docs = {
        {"Letter", tw_document("Hello\x12" "bold\x12 world\n"s, test_layouts())},
        {"Paragraphs",
         tw_document("Dear \x1f" "friend\x1f,\x14\x00\x00\n\nline one\nline two\x14" "ab"
                     "\x18up\x19" "down\x19\x1d" "under\x1d\x1cx\x1c\x14zz\n"
                     "\tTab\tbed\x08\x04\x03\x08 text\x14qq\n"
                     "..LAYOUT002\nsmall \x08\x05\x02\x09\x05\x08 nine\x14..\n"
                     "..PAGE\nnext page \xe9\xfc\x16\x00\x14..\n"s,
                     test_layouts())},
        {"NoTextEnd", "plain\ntext\x14..more\nlines with no end line"},
        {"Empty", ""s},
    };
    return docs;
}

} // namespace kqtest
