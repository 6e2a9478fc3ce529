// The jsonl record of one conversion, as twconv writes them:
//   {"path":P,"status":S,"error":E,"bytes_in":N,"chars_out":N,"ms":N,
//    "metadata":{...} | null (a failure),
//    "content":"..." | "content":null | "output_path":"..." | "output_path":null,
//    "type":T | null, "sha256":H | null}
// and a line feed.
#pragma once

#include <string>
#include <string_view>

#include "kq/convert.h"

namespace kq::convert::detail {

// "ok", "error" (the input or the output failed), "too-large" (over the
// byte limit), "format-limit" (4 GiB or more) or "not-totalword".
const char* record_status(Status status);

// Up to and including the comma before the content.
std::string record_head(std::string_view path, const Result& result);

// After the content: the type found, the input's hash, the closing brace
// and the line feed.
std::string record_tail(const Result& result);

} // namespace kq::convert::detail
