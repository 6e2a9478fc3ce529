// The characters of one Markdown line as markdown_text.h describes them:
// backslashes before markup punctuation, references for the edge blanks and
// the control characters. The line is valid UTF-8, so that every byte below
// 0x80 is a character of its own and every other byte is copied as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::convert::detail {

// Hidden: its calls within the library are direct, and can be inlined.
class [[gnu::visibility("hidden")]] MarkdownEscaper {
public:
    // blockStart: the line begins a block (not a part after the first, not
    // a table cell).
    MarkdownEscaper(std::string_view line, bool blockStart);
    // Appends the line's bytes [begin, end) escaped.
    void append(std::string& out, std::size_t begin, std::size_t end) const;

private:
    // Appends the byte at i escaped, with all the rules.
    void append_at(std::string& out, std::size_t i) const;
    bool list_number_end(std::size_t i) const;

    std::string_view line_;
    bool blockStart_;
    std::size_t lead_;  // leading blanks
    std::size_t trail_; // where the trailing blanks begin
};

} // namespace kq::convert::detail
