// twserve: converts TotalWord documents over HTTP, in process, on a fixed
// pool of worker threads.
#include <kq/convert.h>

#include <malloc.h>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

#include "access_log.h"
#include "listen_socket.h"
#include "options.h"
#include "service.h"
#include "token.h"

namespace {

void warn(const std::string& message) {
    std::fprintf(stderr, "twserve: %s\n", message.c_str());
}

int fail(int code, const std::string& message) {
    warn(message);
    return code;
}

// SIGHUP: the access log is opened again (it may have been moved away to
// rotate it) and the token file read again. What cannot be keeps as it was.
void reopen(twserve::AccessLog& log, twserve::TokenFile* token) {
    std::string error;
    if (!log.reopen(error)) warn(error + "; the lines go on to the file open before");
    if (token && !token->load(error)) warn(error + "; the token read before stays");
}

// Waits until the service is idle or the deadline passes; false when a
// second signal to stop asked not to wait.
bool drain(const twserve::Service& service, const sigset_t& signals, std::chrono::milliseconds within,
           twserve::AccessLog& log, twserve::TokenFile* token) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    const timespec tick{0, 20'000'000};
    while (!service.idle() && std::chrono::steady_clock::now() < deadline) {
        const int signal = sigtimedwait(&signals, nullptr, &tick);
        if (signal == SIGHUP) reopen(log, token);
        else if (signal > 0) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = twserve::kExitOk;
    const auto options = twserve::parse_options(argc, argv, exitCode);
    if (!options) return exitCode;

    // Bodies and outputs are large, short-lived blocks: a fixed threshold
    // gives them their own mappings and returns them at once, so memory
    // does not creep up with the requests served. The small blocks of every
    // request stay in the heap, up to a little more than a request's worth
    // at its top: trimming that after each request would only fault the
    // same pages in again for the next.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);

    // Every thread started from here on blocks these; main waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::optional<twserve::TokenFile> token;
    if (!options->tokenFile.empty()) {
        std::string error;
        if (!token.emplace(options->tokenFile).load(error)) return fail(twserve::kExitStartup, error);
    }
    twserve::AccessLog log;
    if (!options->accessLog.empty()) {
        std::string error;
        if (!log.open(options->accessLog, error)) return fail(twserve::kExitStartup, error);
    }
    std::optional<kq::convert::Converter> converter;
    try {
        converter.emplace(options->module);
    } catch (const std::exception& e) {
        return fail(twserve::kExitModule, std::string("cannot load the filter module: ") + e.what());
    }

    std::string bound, error;
    bool ipv6 = false;
    const int listenFd = twserve::open_listen_socket(options->host, options->port, bound, ipv6, error);
    if (listenFd < 0) return fail(twserve::kExitStartup, error);
    twserve::TokenFile* const tokenFile = token ? &*token : nullptr;
    std::optional<twserve::Service> service;
    try {
        service.emplace(*options, *converter, tokenFile, log);
    } catch (const std::system_error& e) {
        ::close(listenFd);
        return fail(twserve::kExitStartup,
                    "cannot start " + std::to_string(options->threads) + " worker threads: " + e.code().message());
    }
    if (!service->start(listenFd, ipv6, error)) return fail(twserve::kExitStartup, error);
    std::printf("listening on %s\n", bound.c_str());
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (signal != SIGHUP) break;
        reopen(log, tokenFile);
    }
    service->stop_accepting();
    if (drain(*service, signals, options->grace, log, tokenFile)) {
        service->cancel_conversions();
        // A conversion stops at its next output: a moment is enough.
        drain(*service, signals, std::chrono::milliseconds(2000), log, tokenFile);
    }
    service->stop();
    return twserve::kExitOk;
}
