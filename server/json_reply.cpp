/*
 * Builds error replies as text: error_body makes the JSON object, and raw_error_response puts a
 * status line and headers before it for sending straight to a socket.
 */
#include "json_reply.h"

#include <cstdio>

namespace twserve {

std::string error_body(unsigned status, std::string_view message) {
    return "{\"error\":" + json_string(message) + ",\"status\":" + std::to_string(status) + "}\n";
}

const char* reason_phrase(unsigned status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status not listed, such as 502, still gets a phrase, so the status line stays complete.
    default: return "Error";
    }
}

std::string raw_error_response(unsigned status, std::string_view message) {
    // The body comes first because Content-Length needs its size in bytes, final newline included:
    // status 404 with message "x" gives 27.
    const std::string body = error_body(status, message);
    return "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace twserve
