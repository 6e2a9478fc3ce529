// The server's reading of a conversion request's query parameters and
// Accept header over any bytes: the input is the Accept header, a NUL, then
// name=value pairs split at NUL bytes. Every request is either taken, with
// a media type and options the library takes, or refused with 400 or 406
// and a one-line message.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "request_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t acceptEnd = std::min(input.find('\0'), input.size());
    const std::string_view accept = input.substr(0, acceptEnd);
    twserve::QueryParameters query;
    for (std::size_t at = acceptEnd + 1; at < input.size();) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        const std::string_view pair = input.substr(at, end - at);
        const std::size_t eq = std::min(pair.find('='), pair.size());
        query.emplace_back(pair.substr(0, eq), eq < pair.size() ? pair.substr(eq + 1) : std::string_view{});
        at = end + 1;
    }
    twserve::ConversionRequest request;
    twserve::RequestError error;
    if (twserve::parse_conversion_request(query, accept, request, error)) {
        if (request.mediaType.empty() || request.formatName.empty()) std::abort();
        // A request taken is one the library converts.
        if (kq::convert::check_options(request.options)) std::abort();
    } else if ((error.status != 400 && error.status != 406) || error.message.empty() ||
               error.message.find('\n') != std::string::npos) {
        std::fprintf(stderr, "refused with %u: %s\n", error.status, error.message.c_str());
        std::abort();
    }
    return 0;
}
