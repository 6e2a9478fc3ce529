#include "request_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "kq/support/option_values.h"
#include "kq/support/shown_text.h"
#include "kq/support/utf8_text.h"

namespace twserve {

namespace {

using kq::convert::Format;
using kq::support::shown;

// The formats the server answers in: those the library offers by name that
// have a media type, in the table's order.
std::vector<const kq::convert::FormatInfo*> served_formats() {
    std::vector<const kq::convert::FormatInfo*> served;
    for (const kq::convert::FormatInfo& f : kq::convert::formats())
        if (f.offered && f.mediaType != nullptr) served.push_back(&f);
    return served;
}

// The items joined by ", ", the last by " or ".
std::string alternatives(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " or " : ", ";
        out += items[i];
    }
    return out;
}

std::string format_alternatives() {
    std::vector<std::string> names;
    for (const auto* f : served_formats()) names.emplace_back(f->name);
    return alternatives(names);
}

std::string media_type_alternatives() {
    std::vector<std::string> types;
    for (const auto* f : served_formats())
        if (std::find(types.begin(), types.end(), f->mediaType) == types.end()) types.emplace_back(f->mediaType);
    return alternatives(types);
}

std::string codepage_alternatives() {
    std::vector<std::string> pages{"auto"};
    for (const int page : kq::convert::codepages()) pages.push_back(std::to_string(page));
    return alternatives(pages);
}

// How the library's option rules name the parameters.
constexpr kq::convert::OptionSpelling kSpelling{"format=", "codepage", "max_bytes", "standalone", "content",
                                               "tables=false"};

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 have where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A format by its name or alias as twconv's -t spells it.
std::optional<Format> format_named(std::string_view name) {
    const auto format = kq::convert::parse_format(name);
    if (!format) return std::nullopt;
    const auto& info = kq::convert::format_info(*format);
    return info.offered && info.mediaType != nullptr ? format : std::nullopt;
}

// A known code page written as its number is, or auto, as twconv takes it.
std::optional<int> codepage_named(const std::string& value) {
    if (value == "auto") return kq::convert::kCodepageAuto;
    const auto n = kq::support::parse_count(value);
    if (!n || *n > INT32_MAX || std::to_string(*n) != value || !kq::convert::is_known_codepage(int(*n)))
        return std::nullopt;
    return int(*n);
}

// The format an Accept header's media type asks for: the first in the
// table with that type (text/plain is text, never raw); any type is the
// default format.
std::optional<Format> format_of_media_type(std::string_view type) {
    if (type == "*/*" || type == "text/*") return kq::convert::Options{}.format;
    for (const auto* f : served_formats())
        if (f->mediaType == type) return f->format;
    return std::nullopt;
}

// The q value of one Accept item's parameters; 1 when there is none.
double quality(std::string_view parameters) {
    // Goes through the parameters one by one: for "level=1;q=0.5" the first is passed over and the
    // second gives 0.5.
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const auto item = trim(parameters.substr(0, semicolon));
        // A bare "q=" is too short and is passed over. strtod needs a terminated string, which a
        // view does not promise, hence the copy; text that is no number gives 0.
        if (item.size() > 2 && (item[0] == 'q' || item[0] == 'Q') && item[1] == '=')
            return std::strtod(std::string(item.substr(2)).c_str(), nullptr);
        if (semicolon == std::string_view::npos) break;
        parameters.remove_prefix(semicolon + 1);
    }
    return 1;
}

// The format the Accept header prefers most among those it names; the
// first one wins a tie. nullptr when it names none of them.
std::optional<Format> negotiate(std::string_view accept) {
    // Starting at 0 with a strict comparison means that q=0 is not chosen and that a later equal
    // does not replace an earlier one. "text/html;q=0.5, application/json" takes HTML at 0.5, then
    // JSON at 1.
    std::optional<Format> best;
    double bestQ = 0;
    while (!accept.empty()) {
        const auto comma = accept.find(',');
        const auto item = accept.substr(0, comma);
        const auto semicolon = item.find(';');
        const auto type = lower(trim(item.substr(0, semicolon)));
        const double q = semicolon == std::string_view::npos ? 1 : quality(item.substr(semicolon + 1));
        if (const auto f = format_of_media_type(type); f && q > bestQ) {
            best = f;
            bestQ = q;
        }
        if (comma == std::string_view::npos) break;
        accept.remove_prefix(comma + 1);
    }
    return best;
}

// Empty counts as true, so "?standalone" alone switches the option on. Other words give nullopt,
// which the caller turns into a 400.
std::optional<bool> parse_bool(const std::string& value) {
    const std::string v = lower(value);
    if (v.empty() || v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return std::nullopt;
}

bool fail(RequestError& error, unsigned status, std::string message) {
    error.status = status;
    error.message = std::move(message);
    return false;
}

} // namespace

bool parse_conversion_request(const QueryParameters& query, std::string_view accept,
                              ConversionRequest& request, RequestError& error) {
    std::optional<Format> format;
    auto& o = request.options;
    for (const auto& [key, value] : query) {
        if (key == "format") {
            format = format_named(value);
            if (!format)
                return fail(error, 400, "unknown format '" + shown(value) + "': expected " + format_alternatives());
        } else if (key == "codepage") {
            const auto page = codepage_named(value);
            if (!page)
                return fail(error, 400, "unknown codepage '" + shown(value) + "': expected " + codepage_alternatives());
            o.codepage = *page;
        } else if (key == "standalone" || key == "tables" || key == "force") {
            const auto flag = parse_bool(value);
            if (!flag) return fail(error, 400, key + ": expected true or false, got '" + shown(value) + "'");
            (key == "tables" ? o.tables : key == "force" ? o.force : o.standalone) = *flag;
        } else if (key == "commands") {
            if (value != "drop" && value != "keep")
                return fail(error, 400, "commands: expected drop or keep, got '" + shown(value) + "'");
            o.commands = value == "keep" ? kq::convert::Commands::Keep : kq::convert::Commands::Drop;
        } else if (key == "title") {
            o.title = kq::support::well_formed_utf8(value); // the page is UTF-8
        } else {
            return fail(error, 400, "unknown parameter '" + shown(key) + "'");
        }
    }
    if (!format) {
        format = trim(accept).empty() ? kq::convert::Options{}.format : negotiate(accept);
        if (!format)
            return fail(error, 406, "the Accept header names no format of this server: " + media_type_alternatives());
    }
    o.format = *format;
    if (const auto problem = kq::convert::check_options(o, kSpelling)) return fail(error, 400, problem->message);
    const auto& info = kq::convert::format_info(*format);
    request.mediaType = std::string(info.mediaType) + (info.utf8 ? "; charset=utf-8" : "");
    request.formatName = kq::convert::format_name(*format);
    return true;
}

} // namespace twserve
