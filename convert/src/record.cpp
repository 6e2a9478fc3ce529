/*
 * Builds one JSON line for a conversion by joining three strings: a head that ends in a comma, one
 * content or output_path field, and a tail that closes the object. No piece is valid JSON alone,
 * so their order is fixed.
 */
#include "record.h"

#include <fmt/format.h>

#include "kq/support/json_text.h"

namespace kq::convert {

namespace detail {

using kq::support::json_string;

const char* record_status(Status status) {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::InputTooLarge: return "too-large";
    case Status::FormatTooLarge: return "format-limit";
    case Status::NotTotalWord: return "not-totalword";
    // These three share the return below, which also serves a value outside the enum. Without a
    // default label, a compiler can warn when a new status lacks a case.
    case Status::InputError:
    case Status::OutputError:
    case Status::BadOptions: break;
    }
    return "error";
}

std::string record_head(std::string_view path, const Result& r) {
    return fmt::format(
        "{{\"path\":{},\"status\":\"{}\",\"error\":{},\"bytes_in\":{},\"chars_out\":{},\"ms\":{},\"metadata\":{},",
        json_string(path), record_status(r.status), r.ok() ? "null" : json_string(r.error), r.bytesIn, r.charsOut,
        r.elapsed.count(), r.ok() ? metadata_json(r.metadata) : "null");
}

std::string record_tail(const Result& r) {
    return fmt::format("\"type\":{},\"sha256\":{}}}\n", r.type.empty() ? "null" : json_string(r.type),
                       r.metadata.sha256.empty() ? "null" : "\"" + r.metadata.sha256 + "\"");
}

} // namespace detail

std::string jsonl_record(std::string_view path, const Result& result,
                         std::optional<std::string_view> outputPath) {
    // A failure with a path still gives "output_path":null; without a path the content is null
    // even on success.
    std::string field = outputPath ? "\"output_path\":" : "\"content\":";
    field += outputPath && result.ok() ? kq::support::json_string(*outputPath) : "null";
    return detail::record_head(path, result) + field + "," + detail::record_tail(result);
}

} // namespace kq::convert
