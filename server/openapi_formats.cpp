// Writes twserve's OpenAPI document: server/openapi.json with the format
// parameter's names and its x-formats filled in from the conversion
// library's formats table, so that the document lists no format of its own.
//
//   twserve_openapi TEMPLATE OUTPUT
#include <kq/convert.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kq/support/json_text.h"

namespace {

// The formats twserve answers in (as request_options.cpp serves them).
bool served(const kq::convert::FormatInfo& f) { return f.offered && f.mediaType != nullptr; }

std::string names() {
    std::string out = "[";
    const char* separator = "";
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        if (!served(f)) continue;
        out += separator + kq::support::json_string(f.name);
        separator = ", ";
        if (f.alias != nullptr) out += separator + kq::support::json_string(f.alias);
    }
    return out + "]";
}

std::string described() {
    std::string out = "[";
    const char* separator = "";
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        if (!served(f)) continue;
        out += separator;
        out += "{\"name\": " + kq::support::json_string(f.name) + ", \"mediaType\": " +
               kq::support::json_string(f.mediaType);
        if (f.extension != nullptr) out += ", \"extension\": " + kq::support::json_string(f.extension);
        out += std::string(", \"binary\": ") + (f.utf8 ? "false" : "true") + "}";
        separator = ", ";
    }
    return out + "]";
}

// Replaces the one `marker` of the template; false when it is not there once.
bool fill(std::string& text, const std::string& marker, const std::string& value) {
    const std::size_t at = text.find(marker);
    if (at == std::string::npos || text.find(marker, at + 1) != std::string::npos) return false;
    text.replace(at, marker.size(), value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: twserve_openapi TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    if (!in || !fill(document, "\"enum\": [\"@served-formats@\"]", "\"enum\": " + names()) ||
        !fill(document, "\"x-formats\": [\"@served-formats@\"]", "\"x-formats\": " + described())) {
        std::fprintf(stderr, "twserve_openapi: %s: no format parameter to fill in\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << document;
    return out.good() ? 0 : 1;
}
