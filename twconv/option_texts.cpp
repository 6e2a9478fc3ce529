/*
 * Builds the lists and help sections by walking the library's format and code page tables, leaving
 * out formats that are not offered. format_names and codepage_names make the items, joined puts
 * the separators between them, and wrapped lays out the longer help text. Defaults are read from a
 * freshly constructed kq::convert::Options, so the "(default)" marks follow the library's own
 * choice.
 */
#include "option_texts.h"

#include <vector>

#include "kq/convert.h"

namespace twconv {

namespace {

constexpr std::size_t kHelpWidth = 77;
// The column where summaries start; wrapped indents its continuation lines by the same amount, so
// both must change together.
constexpr std::size_t kNameColumn = 12; // "  markdown  "

// The items joined by ", ", the last by `last`.
std::string joined(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With " or " as `last`, three items give "a, b or c"; a single item gets no separator and
        // an empty list gives an empty string.
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += items[i];
    }
    return out;
}

// Each offered format as "name" or "name (alias)", the default marked.
std::vector<std::string> format_names(bool markDefault) {
    std::vector<std::string> names;
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        if (!f.offered) continue;
        std::string name = f.name;
        if (f.alias != nullptr) name += std::string(" (") + f.alias + ")";
        if (markDefault && f.format == kq::convert::Options{}.format) name += " (default)";
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> codepage_names(bool markDefault) {
    std::vector<std::string> names{markDefault ? "auto (default)" : "auto"};
    for (const int page : kq::convert::codepages()) {
        names.push_back(std::to_string(page));
        if (markDefault && page == kq::convert::Options{}.codepage) names.back() += " (default)";
    }
    return names;
}

// `text` after `first`, wrapped at kHelpWidth with continuation lines
// indented to the text's column.
std::string wrapped(std::string first, const std::string& text) {
    std::string out;
    std::string line = std::move(first);
    bool lineHasWord = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // A line of 70 characters takes a word of 6 (70 + 1 + 6 = 77), but a word of 7 moves to
        // the next line. The first word of a line is not tested, so a word too long for the width
        // still gets placed and the loop goes on.
        if (lineHasWord && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(kNameColumn, ' ');
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + word;
        lineHasWord = true;
        // Steps over the space; after the last word this lies past the end of the text, which ends
        // the loop.
        at = end + 1;
    }
    return out + line + "\n";
}

} // namespace

std::string formats_help() {
    std::string out = "Formats (-t):\n";
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        if (!f.offered) continue;
        std::string head = "  " + std::string(f.name);
        // Pads "  text" from 6 to 12 characters. resize also cuts, so a name needs to stay within
        // 10 characters.
        head.resize(kNameColumn, ' ');
        const std::string alias = f.alias != nullptr ? std::string("(or ") + f.alias + ") " : "";
        out += wrapped(head, alias + f.summary);
    }
    return out;
}

std::string format_choices() {
    std::string out;
    for (const std::string& name : format_names(true)) out += (out.empty() ? "" : ", ") + name;
    return out;
}

std::string format_alternatives() { return joined(format_names(false), " or "); }

std::string output_extensions() {
    std::vector<std::string> extensions;
    for (const kq::convert::FormatInfo& f : kq::convert::formats())
        if (f.offered && f.extension != nullptr) extensions.emplace_back(f.extension);
    return joined(extensions, ", ");
}

std::string codepage_choices() { return joined(codepage_names(true), ", "); }

std::string codepage_alternatives() { return joined(codepage_names(false), " or "); }

std::string content_alternatives(bool markDefault) {
    std::vector<std::string> names;
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        // Only formats marked as jsonl content are listed, the same condition content_format
        // checks in options.cpp, so the message and the check agree.
        if (!f.offered || !f.jsonlContent) continue;
        names.emplace_back(f.name);
        if (markDefault && f.format == kq::convert::Options{}.jsonlContent) names.back() += " (default)";
    }
    return joined(names, " or ");
}

} // namespace twconv
