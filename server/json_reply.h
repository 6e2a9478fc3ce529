// The JSON bodies of the server's replies, and a whole error response as raw
// bytes for a connection that is cut off while its request still arrives.
#ifndef TWSERVE_JSON_REPLY_H
#define TWSERVE_JSON_REPLY_H

#include <string>
#include <string_view>

#include "kq/support/json_text.h"

namespace twserve {

// A JSON string literal, quotes included, as the conversion library writes
// them: bytes that are not valid UTF-8 come out as U+FFFD.
using kq::support::json_string;
// {"error": "...", "status": N} and a newline.
std::string error_body(unsigned status, std::string_view message);
// The reason phrase of a status code ("Not Found").
const char* reason_phrase(unsigned status);
// A complete HTTP/1.1 response with an error body and Connection: close.
std::string raw_error_response(unsigned status, std::string_view message);

} // namespace twserve

#endif
