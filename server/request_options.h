// A conversion request's format and options, from its query parameters and
// its Accept header.
#ifndef TWSERVE_REQUEST_OPTIONS_H
#define TWSERVE_REQUEST_OPTIONS_H

#include <kq/convert.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twserve {

struct ConversionRequest {
    kq::convert::Options options;
    std::string mediaType;  // of the response, with its charset
    std::string formatName; // as the access log shows it
};

struct RequestError {
    unsigned status = 400;
    std::string message;
};

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Fills request from the parameters (format, codepage, standalone, commands,
// tables, title, force) and, without a format parameter, from accept (which may be
// empty). False with error set for an unknown parameter or value (400) or an
// Accept header that names no format (406).
bool parse_conversion_request(const QueryParameters& query, std::string_view accept,
                              ConversionRequest& request, RequestError& error);

} // namespace twserve

#endif
