// The jsonl record of one conversion, as twconv writes them:
//   {"path":P,"status":S,"error":E,"bytes_in":N,"chars_out":N,"ms":N,
//    "metadata":{...} | null (a failure),
//    "content":"..." | "content":null | "output_path":"..." | "output_path":null}
// and a line feed.
#pragma once

#include <string>
#include <string_view>

#include "kq/convert.h"

namespace kq::convert::detail {

// "ok", "error" (the input or the output failed), "too-large" (over the
// byte limit) or "format-limit" (4 GiB or more).
const char* record_status(Status status);

// Up to and including the comma before the content.
std::string record_head(std::string_view path, const Result& result);

} // namespace kq::convert::detail
