// Builds documents the way the format has them: the text body, the line that
// ends it and carries the signature, the layout table, the end-of-file mark.
// The generator's writer makes the bytes; layout entries end with their CR
// alone here (no LF), as the tests' expected positions assume.
#pragma once

#include <string>
#include <vector>

#include "twgen/tw_writer.h"

namespace kqtest {

using LayoutDef = twgen::LayoutDef; // number, ruler (e.g. "\\05;/50;+14;#0A;"), code line

inline std::string layout_entry(const LayoutDef& d) {
    std::string entry;
    twgen::TwWriter(entry).layout_entry(d, false);
    return entry;
}

inline std::string tw_document(const std::string& body, const std::vector<LayoutDef>& layouts = {}) {
    std::string doc;
    twgen::TwWriter w(doc);
    w.bytes(body).body_end();
    for (const LayoutDef& d : layouts) w.layout_entry(d, false);
    w.end_of_file();
    return doc;
}

} // namespace kqtest
