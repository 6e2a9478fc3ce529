// One line of Markdown: characters with their attributes, written so that a
// CommonMark reader with the GitHub table and strikethrough extensions shows
// exactly these characters with these attributes, and no markup of the
// text's own (no heading, list, quote, code, link, HTML, table or
// emphasis).
//
// - Bold, italic and strikethrough are **, * and ~~ where a span begins
//   after a space, punctuation or the line's start and ends before a space,
//   punctuation or the line's end; elsewhere (inside a word, or next to
//   another span's edge) <strong>, <em> and <del>. Underline, superscript
//   and subscript are <u>, <sup> and <sub>. A span never begins or ends on a
//   space: spaces at its edges take the attributes both sides share.
// - ASCII punctuation that could open markup is escaped with a backslash:
//   \ ` * _ [ ] < | ~ always, & before a letter, digit or #, and at the
//   start of a line (not of a table cell) # > - + = and the . or ) after up
//   to nine digits
//   before a space or the end.
// - The first and the last character of a line, when a space or a tab
//   (which a reader would strip, or read as an indented code block), and
//   control characters are character references (&#32; &#9; &#13;).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paragraph_model.h"

namespace kq::convert::detail {

// Hidden: its calls within the library are direct, and can be inlined.
class [[gnu::visibility("hidden")]] MarkdownLine {
public:
    void clear() {
        text_.clear();
        runs_.clear();
        held_ = false;
    }
    std::size_t bytes() const noexcept { return text_.size(); }
    // Appends UTF-8 text (whole characters) with these attributes on.
    void add(AttributeSet attributes, std::string_view utf8);
    // The last byte added (bytes() > 0).
    char last_byte() const noexcept { return text_.back(); }
    // Takes off the last byte added, a character of its own: its attributes.
    AttributeSet take_last_byte();
    // The line is these UTF-8 bytes, left where they are until it is
    // written, with no run yet.
    void hold(std::string_view utf8) {
        clear();
        line_ = utf8;
        held_ = true;
    }
    // The held text after the last run, up to `end`, has these attributes.
    void mark(std::size_t end, AttributeSet attributes) {
        if (!runs_.empty() && runs_.back().attributes == attributes) runs_.back().end = end;
        else runs_.push_back({end, attributes});
    }
    // Appends the line's Markdown to `out`. A part of a longer line
    // (atStart or atEnd false) uses only tags at the edges it shares with
    // the rest, so that the parts can be written one after another. A table
    // cell (inCell) begins no block: its start is escaped as any text.
    void write(std::string& out, bool atStart = true, bool atEnd = true, bool inCell = false) const;

private:
    // Text with one set of attributes, up to `end` in text_.
    struct Run {
        std::size_t end;
        AttributeSet attributes;
    };
    // The markup of a line, in order: an attribute opening or closing, or
    // characters that show one set of attributes.
    struct Token {
        enum Kind : uint8_t { Open, Close, Text } kind;
        uint8_t attribute = 0;          // Open, Close: index in kAttributes
        bool tags = true;               // Open, Close: tags, not delimiters
        std::size_t begin = 0, end = 0; // in text_; Open, Close: where they stand
    };
    // What write() works with, kept so that a line allocates nothing once
    // it has grown.
    struct Scratch {
        std::vector<Token> tokens; // the first `count` of them
        std::size_t count = 0;
    };

    void make_tokens() const;
    void choose_delimiters(bool atStart, bool atEnd) const;

    std::string text_; // the text added
    bool held_ = false;
    mutable std::string_view line_; // the text written: text_'s or held
    std::vector<Run> runs_;
    mutable Scratch scratch_;
};

} // namespace kq::convert::detail
