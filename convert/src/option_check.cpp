// The rules every front end's options follow, written once: twconv, twserve
// and the Python package refuse what these refuse, each in its own spelling.
#include <string>
#include <vector>

#include "kq/convert.h"

namespace kq::convert {

namespace {

// "437, 850 or 1252"; "-t html and -t markdown": the items joined, each with
// its prefix.
template <typename Items, typename Text>
std::string joined(const Items& items, const char* last, std::string_view prefix, Text text) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += prefix;
        out += text(items[i]);
    }
    return out;
}

// The formats offered by name that have a column set, as "-t html and -t
// markdown".
template <typename Applies>
std::string formats_where(Applies applies, std::string_view prefix, const char* last = " and ") {
    std::vector<const char*> names;
    for (const FormatInfo& f : formats())
        if (f.offered && applies(f)) names.push_back(f.name);
    return joined(names, last, prefix, [](const char* name) { return name; });
}

OptionProblem problem(Option option, std::string_view name, const std::string& rest) {
    return {option, std::string(name) + rest};
}

} // namespace

std::optional<OptionProblem> check_options(const Options& o, const OptionSpelling& spell) {
    if (o.codepage != kCodepageAuto && !is_known_codepage(o.codepage))
        return problem(Option::Codepage, spell.codepage,
                       " must be " + joined(codepages(), " or ", "", [](int n) { return std::to_string(n); })
                           + ", not " + std::to_string(o.codepage));
    if (o.maxBytes == 0) return problem(Option::MaxBytes, spell.maxBytes, " must be at least 1, not 0");
    const FormatInfo& format = format_info(o.format);
    if (o.standalone && !format.standalone)
        return problem(Option::Standalone, spell.standalone,
                       " applies to " + formats_where([](const FormatInfo& f) { return f.standalone; }, spell.format)
                           + " only");
    const FormatInfo& content = format_info(o.jsonlContent);
    if (!content.jsonlContent)
        return problem(Option::JsonlContent, spell.jsonlContent,
                       " must be " + formats_where([](const FormatInfo& f) { return f.jsonlContent; }, "", " or ")
                           + ", not " + content.name);
    if (o.jsonlContent != Format::Text && o.format != Format::Jsonl)
        return problem(Option::JsonlContent, spell.jsonlContent,
                       " applies to " + std::string(spell.format) + format_name(Format::Jsonl) + " only");
    const FormatInfo& rendered = o.format == Format::Jsonl ? content : format;
    if (!o.tables && !rendered.tables)
        return problem(Option::Tables, spell.noTables,
                       " applies to " + formats_where([](const FormatInfo& f) { return f.tables; }, spell.format)
                           + " only");
    return std::nullopt;
}

} // namespace kq::convert
