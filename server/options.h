// The command line of twserve: where it listens, how many conversions run at
// once, and the limits that keep a slow or hostile client from holding the
// server.
#ifndef TWSERVE_OPTIONS_H
#define TWSERVE_OPTIONS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace twserve {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 8080;
    unsigned threads = 0;                          // conversions at once; 0: the cores
    unsigned ioThreads = 0;                        // the HTTP library's; 0: a quarter of the cores
    uint64_t maxBytes = uint64_t{256} << 20;       // the largest body taken
    std::chrono::milliseconds timeout{60'000};     // per conversion; 0: none
    std::size_t maxQueue = 256;                    // requests waiting for a worker
    std::string tokenFile;                         // empty: no token needed
    std::string accessLog;                         // empty: none; "-": standard output
    std::chrono::milliseconds headerTimeout{10'000}; // a request's whole header
    unsigned ioTimeout = 30;                       // seconds without a byte read or written
    uint64_t minBodyRate = 16 * 1024;              // bytes per second, after five seconds' grace
    std::size_t maxHeaderBytes = 16 * 1024;        // request line and header fields
    unsigned maxConnections = 512;
    uint64_t spoolAbove = uint64_t{1} << 20;       // bodies larger go to a temporary file
    std::chrono::milliseconds grace{30'000};       // to finish in-flight requests on a signal
    std::string module;                            // empty: beside libkq_host.so
    bool ui = true;                                // the web page at /
};

// Exit codes of twserve.
inline constexpr int kExitOk = 0;          // stopped by SIGTERM or SIGINT after draining
inline constexpr int kExitStartup = 1;     // could not listen, read the token, open the log or start the workers
inline constexpr int kExitUsage = 2;       // bad options
inline constexpr int kExitModule = 4;      // the filter module could not be loaded

// Parses the command line. On --help or --version prints and sets exitCode to
// 0; on a usage error prints one line to stderr and sets it to kExitUsage.
// Returns the options only when the server should start.
std::optional<ServerOptions> parse_options(int argc, char** argv, int& exitCode);

} // namespace twserve

#endif
