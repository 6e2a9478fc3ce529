#include "twgen/tw_writer.h"

#include <cstdio>

#include "twgen/cp437.h"

namespace twgen {

namespace {

constexpr size_t kEntryHeadSize = 10; // "LYT nnn;MR"

} // namespace

TwWriter& TwWriter::text(std::string_view utf8) { return bytes(to_cp437(utf8)); }

TwWriter& TwWriter::font_size(int size, bool withPrefix) {
    out_.push_back('\x08');
    if (withPrefix) out_.push_back('\x04');
    out_ += "\x05\x02";
    out_.push_back(static_cast<char>(size & 0xFF));
    out_ += "\x05\x08";
    return *this;
}

TwWriter& TwWriter::layout_switch(int number, SwitchKeyword keyword) {
    char line[24];
    std::snprintf(line, sizeof line, "%s%03u\r\n",
                  keyword == SwitchKeyword::layout ? "..LAYOUT" : "..TWFMT ", static_cast<unsigned>(number) % 1000u);
    return bytes(line);
}

TwWriter& TwWriter::layout_entry(const LayoutDef& d) {
    char head[kEntryHeadSize + 1];
    std::snprintf(head, sizeof head, "LYT %03u;MR", static_cast<unsigned>(d.number) % 1000u);
    out_ += head;
    out_ += d.ruler;
    out_ += '\r';
    out_ += d.codeLine;
    out_ += "\r\n";
    return *this;
}

size_t layout_entry_size(const LayoutDef& d) {
    return kEntryHeadSize + d.ruler.size() + 1 + d.codeLine.size() + 2;
}

} // namespace twgen
