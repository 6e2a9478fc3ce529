#include "request_options.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "kq/support/shown_text.h"

namespace twserve {

namespace {

using kq::convert::Format;
using kq::support::shown;

// The media type of each format the server answers in; none for the
// library's formats for programs (jsonl, blocks).
std::optional<std::string_view> media_type(Format format) {
    switch (format) {
    case Format::Text:
    case Format::Raw: return "text/plain";
    case Format::Html: return "text/html";
    case Format::Json: return "application/json";
    case Format::Markdown: return "text/markdown";
    default: return std::nullopt;
    }
}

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

std::optional<Format> format_named(std::string_view name) {
    const auto format = kq::convert::parse_format(name);
    return format && media_type(*format) ? format : std::nullopt;
}

// The format an Accept header's media type asks for (text/plain is text,
// never raw).
std::optional<Format> format_of_media_type(std::string_view type) {
    if (type == "*/*" || type == "text/*") return Format::Text;
    for (const Format f : {Format::Text, Format::Html, Format::Json, Format::Markdown})
        if (media_type(f) == type) return f;
    return std::nullopt;
}

// The q value of one Accept item's parameters; 1 when there is none.
double quality(std::string_view parameters) {
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const auto item = trim(parameters.substr(0, semicolon));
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
            format = format_named(lower(value));
            if (!format)
                return fail(error, 400, "unknown format '" + shown(value) +
                                            "': expected text, html, json, markdown or raw");
        } else if (key == "codepage") {
            char* end = nullptr;
            const long cp = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || !kq::convert::is_known_codepage(static_cast<int>(cp)))
                return fail(error, 400, "unknown codepage '" + shown(value) + "': expected 437, 850 or 1252");
            o.codepage = static_cast<int>(cp);
        } else if (key == "standalone" || key == "tables") {
            const auto flag = parse_bool(value);
            if (!flag) return fail(error, 400, key + ": expected true or false, got '" + shown(value) + "'");
            (key == "tables" ? o.tables : o.standalone) = *flag;
        } else if (key == "commands") {
            if (value != "drop" && value != "keep")
                return fail(error, 400, "commands: expected drop or keep, got '" + shown(value) + "'");
            o.commands = value == "keep" ? kq::convert::Commands::Keep : kq::convert::Commands::Drop;
        } else if (key == "title") {
            o.title = value;
        } else {
            return fail(error, 400, "unknown parameter '" + shown(key) + "'");
        }
    }
    if (!format) {
        format = trim(accept).empty() ? Format::Text : negotiate(accept);
        if (!format)
            return fail(error, 406, "the Accept header names no format of this server: text/plain, "
                                    "text/html, application/json or text/markdown");
    }
    if (o.standalone && *format != Format::Html)
        return fail(error, 400, "standalone applies to format=html only");
    o.format = *format;
    request.mediaType = std::string(*media_type(*format)) + "; charset=utf-8";
    request.formatName = kq::convert::format_name(*format);
    return true;
}

} // namespace twserve
