// The metadata object of json, jsonl and twconv --metadata.
#include <fmt/format.h>

#include "format_sink.h"
#include "kq/convert.h"
#include "kq/support/json_text.h"

namespace kq::convert {

// Builds the object by appending to one string: the fixed counters, then the layout numbers, the
// command counts and the closing fields.
std::string metadata_json(const Metadata& m) {
    // In a fmt format string a doubled brace is one literal brace; the text stops inside the open
    // array.
    std::string out = fmt::format(
        "{{\"bytes_in\":{},\"chars\":{},\"words\":{},\"lines\":{},\"paragraphs\":{},\"pages\":{},"
        "\"layouts_applied\":{},\"layout_numbers\":[",
        m.bytesIn, m.chars, m.words, m.lines, m.paragraphs, m.pages, m.layoutsApplied);
    for (std::size_t i = 0; i < m.layoutNumbers.size(); ++i)
        out += fmt::format("{}{}", i == 0 ? "" : ",", m.layoutNumbers[i]);
    out += "],\"commands\":{";
    const char* separator = "";
    for (const detail::CommandKindRow& kind : detail::command_kinds()) {
        // The row's pointer to member picks the counter out of m.commands.
        out += fmt::format("{}\"{}\":{}", separator, kind.countName, m.commands.*kind.count);
        separator = ",";
    }
    // json_string supplies its own quotes, so its placeholder has none; an empty sha256 becomes a
    // bare null.
    out += fmt::format("}},\"codepage\":{},\"text_end\":\"{}\",\"module_version\":{},\"codepage_detected\":{},"
                       "\"sha256\":{}}}",
                       m.codepage, text_end_name(m.textEnd), kq::support::json_string(m.moduleVersion),
                       m.codepageDetected, m.sha256.empty() ? "null" : "\"" + m.sha256 + "\"");
    return out;
}

} // namespace kq::convert
