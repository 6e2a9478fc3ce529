/*
 * Turns markup into body bytes in one pass. Plain text is left pending from textStart; each sign
 * first flushes that run through TwWriter and then writes its own bytes, which keeps the output in
 * source order.
 */
#include "twgen/markup.h"

#include <stdexcept>

#include "twgen/tw_writer.h"

namespace twgen {

namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6"; // ¶ in UTF-8

// Leaves *a unset when it returns false. The same sign switches an attribute on and off, and
// nothing here checks that the signs pair up.
bool attribute_sign(char c, Attribute* a) {
    switch (c) {
    case '*': *a = Attribute::bold; return true;
    case '_': *a = Attribute::italic; return true;
    case '~': *a = Attribute::underline; return true;
    case '^': *a = Attribute::superscript; return true;
    case '`': *a = Attribute::subscript; return true;
    case '|': *a = Attribute::strikethrough; return true;
    default: return false;
    }
}

void command(TwWriter& w, std::string_view cmd) {
    if (cmd == "it") {
        w.indent_at_tab();
    } else if (cmd == "16") {
        w.hard_space();
    } else if (cmd.starts_with("fs ") || cmd.starts_with("fs4 ")) {
        // In "fs 12" index 2 is the space and the number starts at 3; in "fs4 12" index 2 is the
        // "4" and the number starts at 4. std::stoi throws std::invalid_argument when no number
        // follows.
        bool prefix = cmd[2] == '4';
        w.font_size(std::stoi(std::string(cmd.substr(prefix ? 4 : 3))), prefix);
    } else {
        throw std::invalid_argument("unknown markup command {" + std::string(cmd) + "}");
    }
}

} // namespace

std::string markup_to_body(std::string_view m) {
    std::string out;
    TwWriter w(out);
    size_t textStart = 0;
    auto flush = [&](size_t end) { w.text(m.substr(textStart, end - textStart)); };

    for (size_t i = 0; i < m.size();) {
        Attribute a;
        size_t next = i + 1;
        if (m.substr(i).starts_with(kPilcrow)) {
            flush(i);
            w.paragraph_end();
            next = i + kPilcrow.size();
            // paragraph_end already writes CR LF, so keeping this newline would add an empty line.
            if (next < m.size() && m[next] == '\n') ++next;
        } else if (m[i] == '\n') {
            flush(i);
            w.line_end();
        } else if (m[i] == '\t') {
            flush(i);
            w.tab();
        } else if (attribute_sign(m[i], &a)) {
            flush(i);
            w.attribute(a);
        } else if (m[i] == '{') {
            flush(i);
            size_t close = m.find('}', i);
            if (close == std::string_view::npos) throw std::invalid_argument("unclosed {");
            command(w, m.substr(i + 1, close - i - 1));
            next = close + 1;
        } else {
            // Plain bytes only move i; textStart stays at the start of the run.
            ++i;
            continue;
        }
        i = next;
        textStart = next;
    }
    // Writes the text after the last sign, or the whole input if it has none.
    flush(m.size());
    return out;
}

} // namespace twgen
