/*
 * Builds a record by appending its fields to one string in a fixed order, numbers bare and texts
 * escaped. Success decides three fields together: error is null exactly when metadata and content
 * are filled in.
 */
#include "jsonl_record.h"

#include "json_text.h"

namespace kq_py {

namespace {

// twconv's status names: the limits by name, any other failure "error".
const char* record_status(kq::convert::Status status) {
    using kq::convert::Status;
    if (status == Status::Ok) return "ok";
    if (status == Status::InputTooLarge || status == Status::FormatTooLarge) return kq::convert::status_name(status);
    return "error";
}

} // namespace

std::string jsonl_record(const std::string& path, const kq::convert::Result& result,
                         const std::string& metadataJson, const std::string& content, uint64_t ms) {
    using kq::convert::detail::append_json_escaped;
    using kq::convert::detail::json_string;
    const bool ok = result.ok();
    std::string record;
    // An estimate only: escapes and the error text are not counted, and the string grows by itself
    // when they need more.
    record.reserve(content.size() + metadataJson.size() + path.size() + 160);
    record += "{\"path\":";
    record += json_string(path);
    record += ",\"status\":\"";
    record += record_status(result.status);
    record += "\",\"error\":";
    record += ok ? std::string("null") : json_string(result.error);
    record += ",\"bytes_in\":" + std::to_string(result.bytesIn);
    record += ",\"chars_out\":" + std::to_string(result.charsOut);
    record += ",\"ms\":" + std::to_string(ms);
    record += ",\"metadata\":";
    // The metadata is already JSON text, so it goes in without quotes or escaping; json_string
    // would turn it into one long string.
    record += ok ? metadataJson : "null";
    if (ok) {
        record += ",\"content\":\"";
        append_json_escaped(record, content);
        record += "\"}\n";
    } else {
        record += ",\"content\":null}\n";
    }
    return record;
}

} // namespace kq_py
