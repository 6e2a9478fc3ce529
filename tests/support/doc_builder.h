// Builds documents the way the format has them: the text body, the line that
// ends it and carries the signature, the layout table, the end-of-file mark.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kqtest {

struct LayoutDef {
    int number;
    std::string ruler;     // e.g. "\\05;/50;+14;#0A;"
    std::string codeLine;  // e.g. "FJt;LD6;TS12;RP0;"
};

inline std::string layout_entry(const LayoutDef& d) {
    char head[16];
    std::snprintf(head, sizeof head, "LYT %03d;MR", d.number);
    return head + d.ruler + "\r" + d.codeLine + "\r";
}

inline std::string tw_document(const std::string& body, const std::vector<LayoutDef>& layouts = {}) {
    std::string doc = body + "..LYT +++LIFETREE\r\n";
    for (const LayoutDef& d : layouts) doc += layout_entry(d);
    return doc + "\x1a";
}

} // namespace kqtest
