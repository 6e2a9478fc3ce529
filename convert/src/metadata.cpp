// The metadata object of json, jsonl and twconv --metadata.
#include <fmt/format.h>

#include "kq/convert.h"
#include "kq/support/json_text.h"

namespace kq::convert {

std::string metadata_json(const Metadata& m) {
    std::string out = fmt::format(
        "{{\"bytes_in\":{},\"chars\":{},\"words\":{},\"lines\":{},\"paragraphs\":{},\"pages\":{},"
        "\"layouts_applied\":{},\"layout_numbers\":[",
        m.bytesIn, m.chars, m.words, m.lines, m.paragraphs, m.pages, m.layoutsApplied);
    for (std::size_t i = 0; i < m.layoutNumbers.size(); ++i)
        out += fmt::format("{}{}", i == 0 ? "" : ",", m.layoutNumbers[i]);
    const CommandCounts& c = m.commands;
    out += fmt::format("],\"commands\":{{\"layout\":{},\"page\":{},\"header\":{},\"footer\":{},"
                       "\"three_dot\":{},\"other\":{}}},\"codepage\":{},\"text_end\":\"{}\","
                       "\"module_version\":{}}}",
                       c.layout, c.page, c.header, c.footer, c.threeDot, c.other, m.codepage,
                       text_end_name(m.textEnd), kq::support::json_string(m.moduleVersion));
    return out;
}

} // namespace kq::convert
