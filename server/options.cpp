/*
 * Turns the command line into a ServerOptions, or into an exit code and no options. Sizes,
 * durations and the listen address travel as text: the struct's defaults are written out as
 * strings, CLI11 shows them in the help and overwrites those the user gives, and the checks after
 * the parse convert them back into the struct. Plain numbers, paths and the flag are bound to the
 * struct directly and range-checked by CLI11 itself. A zero thread count means "not chosen" until
 * the last step replaces it from the number of cores. The help text takes its format names from
 * the conversion library's table.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <thread>

#include <kq/convert.h>

#include "kq/support/option_values.h"
#include "kq/support/shown_text.h"

namespace twserve {

using kq::support::parse_count;
using kq::support::parse_seconds;
using kq::support::parse_size;
using kq::support::shown;

namespace {

// As many workers as twconv's --jobs takes: past that, threads only cost
// memory, and the system may refuse to start them.
constexpr unsigned kMaxThreads = 4096;
// The submitted tasks are counted against the workers plus this bound; a
// queue longer than the connections could never fill anyway.
constexpr std::size_t kMaxQueue = std::size_t{1} << 20;

// The formats served, as "text|html|json|markdown|raw".
std::string served_formats() {
    std::string out;
    // The separator goes in front of each name but the first, so no stray bar is left at either
    // end.
    for (const kq::convert::FormatInfo& f : kq::convert::formats())
        if (f.offered && f.mediaType != nullptr) out += (out.empty() ? "" : "|") + std::string(f.name);
    return out;
}

std::string footer() {
    return R"(Endpoints:
  PUT|POST /convert   the document as the body (POST also multipart/form-data
                      with a "file" field); ?format=)" + served_formats() + R"(
                      or the Accept header; ?codepage=, ?standalone=, ?commands=,
                      ?tables=, ?title=
  GET /               a web page that converts documents in a browser, its
                      assets under /ui/; not with --no-ui
  GET /openapi.json   the API described in OpenAPI 3.1
  GET /health         200 when ready to convert
  GET /version        versions of the server and the filter module
  GET /status         counters and latency percentiles as JSON
  GET /metrics        the same in the Prometheus text format
Errors are JSON: {"error": "...", "status": N}.

The first line on standard output is "listening on ADDR:PORT".
SIGTERM and SIGINT stop accepting, finish what is in flight (up to --grace)
and exit. SIGHUP opens the access log again and reads the token file again.

Exit codes:
  0  stopped by SIGTERM or SIGINT
  1  could not start: the address, the token file, the access log or the
     worker threads
  2  usage error: bad options
  4  the filter module could not be loaded)";
}

// A default as the options take it: a size with the largest binary suffix
// that divides it ("256M"), seconds as a decimal number ("60", "0.5").
std::string size_text(uint64_t bytes) {
    // Largest first, since the first suffix that divides wins: 268435456 gives "256M" rather than
    // "262144K", 16384 fails G and M and gives "16K", and 1536 is divided by none and stays
    // "1536". Zero is divisible by everything, so it is kept out of the loop to come out as "0",
    // not "0G".
    static constexpr std::pair<unsigned, char> kSuffixes[] = {{30, 'G'}, {20, 'M'}, {10, 'K'}};
    for (const auto& [shift, suffix] : kSuffixes)
        if (bytes != 0 && bytes % (uint64_t{1} << shift) == 0) return std::to_string(bytes >> shift) + suffix;
    return std::to_string(bytes);
}

std::string seconds_text(std::chrono::milliseconds time) {
    char text[32];
    // %g drops trailing zeros, so 60000 ms reads "60" and 500 ms "0.5".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// Returns false in every case, so that a checking lambda can report and fail in one return
// statement.
bool usage_error(const std::string& message, int& exitCode) {
    std::fprintf(stderr, "twserve: %s\nTry 'twserve --help' for more information.\n",
                 message.c_str());
    exitCode = kExitUsage;
    return false;
}

bool parse_listen(const std::string& text, ServerOptions& o) {
    // The last colon is the separator because an IPv6 host has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    // The host is tested again since "[]" is empty only once its brackets are gone. Five
    // characters are enough for 65535, so a longer port is refused even if it is only padded with
    // zeros.
    if (host.empty() || port.size() > 5) return false;
    const auto value = parse_count(port);
    // Must come before the cast to 16 bits, which would turn 65536 into port 0.
    if (!value || *value > 65535) return false;
    // Written only after every check has passed, so a refused address leaves the options as they
    // were.
    o.host = host;
    o.port = static_cast<uint16_t>(*value);
    return true;
}

} // namespace

std::optional<ServerOptions> parse_options(int argc, char** argv, int& exitCode) {
    ServerOptions o;
    // The defaults, written as the options take them.
    std::string listen = o.host + ":" + std::to_string(o.port), maxBytes = size_text(o.maxBytes),
                timeout = seconds_text(o.timeout), headerTimeout = seconds_text(o.headerTimeout),
                minRate = size_text(o.minBodyRate), maxHeader = size_text(o.maxHeaderBytes),
                spoolAbove = size_text(o.spoolAbove), grace = seconds_text(o.grace);
    // CLI11 keeps references to the variables given to add_option and writes to them during parse,
    // so the strings above and the struct must outlive the app.
    CLI::App app{"twserve: converts TotalWord documents over HTTP", "twserve"};
    app.footer(footer());
    app.set_version_flag("--version", std::string("twserve ") + TWSERVE_VERSION);
    app.add_option("--listen", listen, "ADDR:PORT to listen on; port 0 picks a free one")
        ->capture_default_str();
    app.add_option("--threads", o.threads, "conversions at once (default: the cores)")
        ->check(CLI::Range(0u, kMaxThreads));
    app.add_option("--io-threads", o.ioThreads, "threads reading requests and writing responses "
                                                "(default: a quarter of the cores, 1 to 8)")
        ->check(CLI::Range(0u, 64u));
    app.add_option("--max-bytes", maxBytes, "the largest body taken (K, M, G)")->capture_default_str();
    app.add_option("--timeout", timeout, "seconds per conversion; 0: none")->capture_default_str();
    app.add_option("--max-queue", o.maxQueue, "requests waiting for a worker")
        ->check(CLI::Range(std::size_t{0}, kMaxQueue))->capture_default_str();
    app.add_option("--token-file", o.tokenFile,
                   "requests but /health and unknown paths need Authorization: Bearer <the file's token>");
    app.add_option("--access-log", o.accessLog, "one line per request to FILE, - for standard output");
    app.add_option("--header-timeout", headerTimeout, "seconds for a request's whole header")
        ->capture_default_str();
    app.add_option("--io-timeout", o.ioTimeout, "seconds a connection may go without a byte read or written")
        ->check(CLI::Range(1u, 86400u))->capture_default_str();
    app.add_option("--min-body-rate", minRate, "bytes per second a body must arrive at")
        ->capture_default_str();
    app.add_option("--max-header-bytes", maxHeader, "request line and header fields")
        ->capture_default_str();
    app.add_option("--max-connections", o.maxConnections, "connections at once")
        ->check(CLI::Range(1u, 65536u))->capture_default_str();
    app.add_option("--spool-above", spoolAbove, "bodies larger go to an unnamed temporary file")
        ->capture_default_str();
    app.add_option("--grace", grace, "seconds to finish in-flight requests on SIGTERM or SIGINT")
        ->capture_default_str();
    // The {false} is the value CLI11 stores when the flag is given, so --no-ui clears a field that
    // starts out true.
    app.add_flag("--no-ui{false}", o.ui, "no web page at / (then / is a 404)");
    app.add_option("--module", o.module, "the filter module (default: libkq_tw.so beside libkq_host.so)");
    try {
        // Help and version requests arrive as exceptions derived from ParseError, so their
        // handlers must stand before the general one; otherwise --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    } catch (const CLI::CallForVersion& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // Reported here rather than through app.exit, which would return CLI11's own error codes
        // instead of kExitUsage.
        usage_error(e.what(), exitCode);
        return std::nullopt;
    }
    if (!parse_listen(listen, o)) {
        usage_error("--listen: expected ADDR:PORT, got '" + shown(listen) + "'", exitCode);
        return std::nullopt;
    }
    // Generic in its target because the limits are fields of different integer types. The target
    // is assigned only when the text parses and reaches the minimum; a minimum of 0 lets every
    // parsed size through.
    const auto sizeOption = [&](const char* name, const std::string& text, auto& into, uint64_t least) {
        const auto value = parse_size(text);
        if (!value)
            return usage_error(std::string(name) + ": expected a size such as 64K or 256M, got '" +
                                   shown(text) + "'", exitCode);
        if (*value < least)
            return usage_error(std::string(name) + " must be at least " + std::to_string(least), exitCode);
        into = static_cast<std::remove_reference_t<decltype(into)>>(*value);
        return true;
    };
    const auto secondsOption = [&](const char* name, const std::string& text, auto& into) {
        const auto value = parse_seconds(text);
        if (!value) return usage_error(std::string(name) + ": expected seconds, got '" + shown(text) + "'", exitCode);
        into = *value;
        return true;
    };
    // The chain stops at the first failure, so one bad value gives one message, and the lambda
    // that failed has already set the exit code.
    if (!sizeOption("--max-bytes", maxBytes, o.maxBytes, 1) ||
        !sizeOption("--min-body-rate", minRate, o.minBodyRate, 0) ||
        !sizeOption("--max-header-bytes", maxHeader, o.maxHeaderBytes, 256) ||
        !sizeOption("--spool-above", spoolAbove, o.spoolAbove, 0) ||
        !secondsOption("--timeout", timeout, o.timeout) ||
        !secondsOption("--header-timeout", headerTimeout, o.headerTimeout) ||
        !secondsOption("--grace", grace, o.grace))
        return std::nullopt;
    // Zero is refused only here: --timeout takes it as no limit, and --grace accepts it too.
    if (o.headerTimeout.count() == 0) {
        usage_error("--header-timeout must be more than 0", exitCode);
        return std::nullopt;
    }
    // With the minimum above, the accepted range is 256 to 1048576 bytes, both ends included.
    if (o.maxHeaderBytes > (1u << 20)) {
        usage_error("--max-header-bytes: at most 1M", exitCode);
        return std::nullopt;
    }
    // hardware_concurrency may return 0 when the count is unknown; taking at least 1 keeps the
    // thread count from staying 0.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (o.threads == 0) o.threads = cores;
    // The division rounds down, so the clamp matters at both ends: 2 cores give 0 and are raised
    // to 1, 12 give 3, and 64 give 16 and are cut to 8.
    if (o.ioThreads == 0) o.ioThreads = std::clamp(cores / 4, 1u, 8u);
    return o;
}

} // namespace twserve
