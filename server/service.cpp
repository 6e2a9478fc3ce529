/*
 * Runs the HTTP side of the conversion server: libmicrohttpd calls the free functions here, which
 * pass each event on to Service. A Request is made on the request line and lives until completed()
 * logs, counts and frees it; in between, handle() is called repeatedly, first to check the header,
 * then for each piece of body, then to start and answer the conversion. The conversion runs as a
 * ConversionJob on the worker pool while the connection waits, and job, Request and response share
 * it by shared_ptr. The ConnectionWatch entry follows the connection, jobs_ is guarded by
 * jobsMutex_, and draining_ turns new conversions away. Shutdown begins with stop_accepting(),
 * while stop() ends the library's threads before it closes the listening socket.
 */
#include "service.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "body_spool.h"
#include "conversion_job.h"
#include "json_reply.h"
#include "request_options.h"
#include "kq/support/option_values.h"
#include "kq/support/shown_text.h"
#include "kq/support/utf8_text.h"
#include "spool_check.h"
#include "static_files.h"
#include "token.h"

namespace twserve {

using Clock = std::chrono::steady_clock;

// What the server keeps of one request, from its header to its end.
struct Request {
    // Made on the request line; the handler sees the request once its
    // header is complete (begun), and only such requests are counted.
    bool begun = false;
    std::string target; // the request target as sent, before any decoding
    ConnectionWatch::Entry* watch = nullptr;
    // Set again when the header is complete, so the logged time does not include the wait for the
    // header.
    Clock::time_point start = Clock::now();
    std::string method, path, client;
    bool conversion = false;
    // Stays 0 until a reply is queued; completed() then takes the status from the watch instead.
    unsigned status = 0;
    // Counts the body as it comes off the connection, so a form's boundaries and part headers are
    // in it too.
    uint64_t received = 0;
    uint64_t bytesOut = 0;
    ConversionRequest conv;
    // Made by first_call() once a conversion is accepted, and moved into the job by
    // start_conversion(); null before and after.
    std::unique_ptr<BodySpool> body;
    MHD_PostProcessor* form = nullptr;
    unsigned fileFields = 0; // of the form; only the first is taken
    // Tells take_body() that form parsing stopped because the spool failed (500), not because the
    // form was malformed (400).
    bool formFailed = false;
    std::string fileName;
    std::shared_ptr<ConversionJob> job;
    // A reply decided on the header of a request without a body waits for
    // the library's next call: queued on the first call, the library would
    // close the connection instead of keeping it alive.
    bool deferReply = false;
    // Owns copies of everything, because a deferred reply outlives the call that composed it.
    struct Reply {
        unsigned status;
        std::string body;
        std::string mediaType;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    std::optional<Reply> deferred;

    // The form is still here when the request ends before its body did; start_conversion()
    // destroys it and sets it to null otherwise.
    ~Request() {
        if (form) MHD_destroy_post_processor(form);
    }
};

namespace {

// An upload is handed over in pieces of about this size; a form's parts too.
constexpr std::size_t kFormBuffer = 64 * 1024;
// The library's memory per connection holds the whole header and the
// buffers for reading and writing. It clears it for every request, so
// larger costs time on every small request.
std::size_t connection_memory(std::size_t maxHeaderBytes) {
    // With a limit of 16 KiB this gives 2 * 16 + 16 = 48 KiB; with 4 KiB the sum is 24 KiB and the
    // floor of 32 KiB applies.
    return std::max<std::size_t>(2 * maxHeaderBytes + 16 * 1024, 32 * 1024);
}

// Falls back to "-" when the library has no address or the family is neither IPv4 nor IPv6, so the
// log field is never empty for those.
std::string client_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "-";
    char text[INET6_ADDRSTRLEN] = "-";
    if (info->client_addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    else if (info->client_addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
    return text;
}

// Null when the header is absent, so callers test the result or pass it to starts_with_nocase(),
// which accepts null.
const char* header_of(MHD_Connection* connection, const char* name) {
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

// Adds up sizes over repeated calls, with cls pointing to the running total. A header Host with a
// nine-character value adds 4 + 9 + 4 = 17.
MHD_Result add_length(void* cls, MHD_ValueKind, const char* key, const char* value) {
    *static_cast<std::size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    // MHD_YES keeps the library iterating; MHD_NO would end the walk early and leave the total
    // short.
    return MHD_YES;
}

// A parameter given twice yields two entries, and one without a value, as in "?force", yields an
// empty string.
MHD_Result add_parameter(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<QueryParameters*>(cls)->emplace_back(key, value ? value : "");
    return MHD_YES;
}

// Compares only as many characters as the prefix has, so "HTTP/1." matches both "HTTP/1.0" and
// "HTTP/1.1". A null text matches nothing.
bool starts_with_nocase(const char* text, std::string_view prefix) {
    return text && strncasecmp(text, prefix.data(), prefix.size()) == 0;
}

// The header fields that say how long the body is, every line of each.
struct BodyFraming {
    // The views point at the library's own strings and are valid only during the request. Each is
    // made from a C string, which lets malformed() use data() as one.
    std::vector<std::string_view> lengths;
    std::vector<std::string_view> encodings;
};

MHD_Result add_framing(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& framing = *static_cast<BodyFraming*>(cls);
    if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) framing.lengths.emplace_back(value ? value : "");
    if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) framing.encodings.emplace_back(value ? value : "");
    return MHD_YES;
}

// Whether a body follows the header: a length above zero, or chunks.
bool has_body(MHD_Connection* connection) {
    // Any Transfer-Encoding counts as a body, even one that malformed() refuses afterwards, since
    // this is asked before the checks run.
    if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING)) return true;
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return length && std::strcmp(length, "0") != 0;
}

// Uses the largest unit that divides the size exactly, so no limit is shown rounded: 20971520
// gives "20 MiB", 1572864 gives "1536 KiB" and 1500 gives "1500 bytes".
std::string size_text(uint64_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Called by the post processor from within MHD_post_process(), so it runs inside take_body() and
// reports a failure there through formFailed and MHD_NO.
MHD_Result form_field(void* cls, MHD_ValueKind, const char* key, const char* filename, const char*,
                      const char*, const char* data, uint64_t offset, size_t size) {
    auto& r = *static_cast<Request*>(cls);
    if (!key || std::strcmp(key, "file") != 0) return MHD_YES; // other fields are ignored
    // A field comes in pieces, the first at offset 0. Only the first field
    // is kept; the rest are counted for the answer.
    if (offset == 0) ++r.fileFields;
    // Pieces of a second "file" field are dropped here but the count stands at 2, which
    // start_conversion() turns into a 400 once the body is complete.
    if (r.fileFields > 1) return MHD_YES;
    // The name is a page's default title, and the page is UTF-8.
    if (offset == 0 && filename) r.fileName = kq::support::well_formed_utf8(filename);
    if (size > 0 && !r.body->append({data, size})) {
        r.formFailed = true;
        return MHD_NO;
    }
    return MHD_YES;
}

// Translates the job's return values for the library: -1 is the regular end, -2 aborts the
// response, and other values are passed on unchanged.
ssize_t read_output(void* cls, uint64_t, char* into, size_t max) {
    const long n = (*static_cast<std::shared_ptr<ConversionJob>*>(cls))->read(into, max);
    if (n == -1) return MHD_CONTENT_READER_END_OF_STREAM;
    if (n == -2) return MHD_CONTENT_READER_END_WITH_ERROR;
    return n;
}

// Frees the heap-held shared_ptr that answer_conversion() made for the response. The job itself
// goes only when the last of its owners lets go.
void release_output(void* cls) {
    delete static_cast<std::shared_ptr<ConversionJob>*>(cls);
}

// What this returns becomes the request context that the library hands to on_request() and
// on_completed().
void* on_request_line(void* cls, const char* target, MHD_Connection*) {
    return static_cast<Service*>(cls)->request_line(target);
}

MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url, const char* method,
                      const char* version, const char* uploadData, size_t* uploadSize, void** requestContext) {
    return static_cast<MHD_Result>(static_cast<Service*>(cls)->handle(connection, url, method, uploadData,
                                                                      uploadSize, requestContext, version));
}

void on_completed(void* cls, MHD_Connection* connection, void** requestContext,
                  MHD_RequestTerminationCode termination) {
    static_cast<Service*>(cls)->completed(connection, requestContext, static_cast<int>(termination));
}

void on_connection(void* cls, MHD_Connection* connection, void** socketContext,
                   MHD_ConnectionNotificationCode event) {
    static_cast<Service*>(cls)->connection_event(connection, socketContext, static_cast<int>(event));
}

} // namespace

// A null token means that no request needs one; first_call() skips the check then.
Service::Service(const ServerOptions& options, const kq::convert::Converter& converter,
                 const TokenFile* token, AccessLog& log)
    : options_(options), converter_(converter), token_(token),
      moduleVersion_(converter.module_version()), log_(log),
      watch_(options.headerTimeout, options.minBodyRate), pool_(options.threads, options.maxQueue) {}

// The library's callbacks hold a pointer to this object, so its threads must have ended before the
// members go.
Service::~Service() {
    stop();
}

// Takes over listenFd: it is closed here on failure, so the caller must not close it again.
bool Service::start(int listenFd, bool ipv6, std::string& error) {
    // Suspend and resume must be allowed, because a connection is suspended while its conversion
    // is pending.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO;
    if (ipv6) flags |= MHD_USE_IPv6;
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &on_request, this,
        MHD_OPTION_LISTEN_SOCKET, listenFd,
        MHD_OPTION_THREAD_POOL_SIZE, options_.ioThreads,
        MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.ioTimeout,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, connection_memory(options_.maxHeaderBytes),
        MHD_OPTION_NOTIFY_COMPLETED, &on_completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &on_connection, this,
        MHD_OPTION_URI_LOG_CALLBACK, &on_request_line, this,
        MHD_OPTION_END);
    if (!daemon_) {
        error = "the HTTP library could not start on the listening socket";
        ::close(listenFd);
        return false;
    }
    return true;
}

void Service::stop_accepting() {
    // Set even without a daemon. From here on /health and new conversions get 503, and the other
    // replies carry Connection: close so that kept-alive connections end.
    draining_ = true;
    if (!daemon_) return;
    // The library's threads may still look at the socket until they stop:
    // it is shut down now (new connections are refused) and closed after.
    listening_ = MHD_quiesce_daemon(daemon_);
    if (listening_ >= 0) ::shutdown(listening_, SHUT_RDWR);
}

// Requests whose header never completed are not counted, so they do not hold up a shutdown that
// waits for this.
bool Service::idle() const {
    return stats_.in_flight() == 0;
}

// Only asks the jobs to stop; they leave jobs_ when their requests complete. A cancelled job that
// ends in an output error is answered with 503 by reply_result().
void Service::cancel_conversions() {
    std::lock_guard lock(jobsMutex_);
    for (const auto& job : jobs_) job->cancel();
}

// Can be called again, as the destructor does after an explicit stop: both handles are reset once
// released. The listening socket is closed here only if stop_accepting() took it back from the
// library.
void Service::stop() {
    if (daemon_) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (listening_ >= 0) ::close(listening_);
    listening_ = -1;
}

Gauges Service::gauges() const {
    return {stats_.in_flight(), pool_.queued()};
}

// Keeps the watch entry in the connection's socket context, where handle() picks it up for each
// request. One entry therefore serves all requests of a kept-alive connection.
void Service::connection_event(MHD_Connection* connection, void** socketContext, int event) {
    if (event == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        *socketContext = watch_.opened(info ? info->connect_fd : -1);
    } else if (*socketContext) {
        watch_.closed(static_cast<ConnectionWatch::Entry*>(*socketContext));
        *socketContext = nullptr;
    }
}

// The Request belongs to the library's request context from here; completed() deletes it.
void* Service::request_line(const char* target) {
    auto* r = new Request;
    r->target = target;
    return r;
}

// The library calls this once with the header, then with uploadSize above zero for each piece of
// body, then with zero when the body is complete, and again after a suspended connection resumes.
// MHD_NO drops the connection.
int Service::handle(MHD_Connection* connection, const char* url, const char* method,
                    const char* uploadData, std::size_t* uploadSize, void** requestContext,
                    const char* version) {
    auto* r = static_cast<Request*>(*requestContext);
    if (!r->begun) {
        r->begun = true;
        r->start = Clock::now();
        // Paired with request_ended() in completed(), which is reached only if begun is set;
        // keeping the two together keeps the in-flight count right.
        stats_.request_started();
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        r->watch = static_cast<ConnectionWatch::Entry*>(info->socket_context);
        r->path = url;
        r->method = method;
        r->client = client_of(connection);
        // Holds for the first call alone: it is cleared below so that later replies are queued at
        // once, including the deferred one.
        r->deferReply = !has_body(connection);
        const int result = first_call(connection, *r, url, method, version);
        r->deferReply = false;
        return result;
    }
    if (*uploadSize > 0) {
        // The size is set to zero afterwards to tell the library that the whole piece was
        // consumed; otherwise it would offer the rest again.
        const int result = take_body(connection, *r, uploadData, *uploadSize);
        *uploadSize = 0;
        return result;
    }
    if (r->deferred) return send_reply(connection, *r);
    // Without a job the body has just ended; with one, the connection was resumed and the
    // conversion is asked for its state again.
    return r->job ? answer_conversion(connection, *r) : start_conversion(connection, *r);
}

std::optional<RequestError> Service::malformed(MHD_Connection* connection, const Request& r, const char* url,
                                               const char* version) const {
    // A NUL, sent as %00 or as a byte, would cut the path or a parameter
    // short where the library hands them over. The library splits the
    // request line in place: the version follows the target's end, which
    // lies past the target as first seen when a NUL byte cut that short.
    if (r.target.find("%00") != std::string::npos || (*version && version > url + r.target.size() + 1))
        return RequestError{400, "the request target has a NUL byte in it"};
    // The library's own checks for these are off: it answers a missing Host
    // twice.
    if (r.target.find(' ') != std::string::npos) return RequestError{400, "the request target has a blank in it"};
    // True for HTTP/1.1 but false for HTTP/1.0, which may leave out the Host header.
    const bool http11 = starts_with_nocase(version, "HTTP/1.") && !starts_with_nocase(version, "HTTP/1.0");
    if (http11 && !header_of(connection, MHD_HTTP_HEADER_HOST))
        return RequestError{400, "an HTTP/1.1 request needs a Host header"};
    // The library reads the body by the first Content-Length, or as chunks
    // when the Transfer-Encoding is exactly chunked. Whatever else would be
    // read one way here and another way by a proxy in front.
    BodyFraming framing;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &add_framing, &framing);
    if (!framing.encodings.empty()) {
        // A single line "gzip, chunked" is refused too, since the whole value must be chunked, in
        // any letter case.
        if (framing.encodings.size() > 1 || strcasecmp(framing.encodings.front().data(), "chunked") != 0)
            return RequestError{501, "the Transfer-Encoding is not supported: only chunked is"};
        if (!framing.lengths.empty())
            return RequestError{400, "the request has both a Content-Length and a Transfer-Encoding"};
    }
    // Repeated lengths are compared as text: 5 and 5 pass, while 5 and 05 are refused although
    // they are the same number.
    for (const auto length : framing.lengths)
        if (length != framing.lengths.front())
            return RequestError{400, "the request has Content-Length headers that differ"};
    return std::nullopt;
}

// Decides all it can before any body is read. MHD_YES with nothing deferred means that the body is
// wanted; a refusal goes out through reply_error(). The order matters: framing and size first,
// then the public resources, then the token, then the conversion's own checks.
int Service::first_call(MHD_Connection* connection, Request& r, const char* url, const char* method,
                        const char* version) {
    if (!watch_.header_done(r.watch)) return MHD_NO;
    // What follows a request whose framing is in doubt cannot be told from
    // the next request: the connection is closed after the answer.
    if (const auto error = malformed(connection, r, url, version))
        return reply_error(connection, r, error->status, error->message, {{MHD_HTTP_HEADER_CONNECTION, "close"}});
    // The total begins with the method, the path and a fixed 12, so GET /version starts at 3 + 8 +
    // 12 = 23 before headers and query parameters are added.
    std::size_t headerBytes = r.method.size() + r.path.size() + 12;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &add_length, &headerBytes);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &add_length, &headerBytes);
    if (headerBytes > options_.maxHeaderBytes)
        return reply_error(connection, r, 431, "the request header is over " + size_text(options_.maxHeaderBytes));

    const std::string_view m = method;
    const bool reading = m == "GET" || m == "HEAD";
    // Answered ahead of the token check, so a health probe needs no token.
    if (r.path == "/health") {
        if (!reading) return reply_error(connection, r, 405, "use GET", {{"Allow", "GET, HEAD"}});
        if (draining_) return reply_error(connection, r, 503, "the server is stopping", {{"Retry-After", "1"}});
        if (const auto fault = spool_fault()) return reply_error(connection, r, 503, *fault);
        return reply(connection, r, 200, "{\"status\":\"ok\"}\n", "application/json");
    }
    // The page, its assets and the API's description need no token.
    if (const StaticFile* file = static_file(r.path, options_.ui)) {
        if (!reading) return reply_error(connection, r, 405, "use GET", {{"Allow", "GET, HEAD"}});
        if (file->page)
            return reply(connection, r, 200, std::string(file->body), std::string(file->mediaType).c_str(),
                         {{"Cache-Control", "no-cache"},
                          {"Content-Security-Policy", kPagePolicy},
                          {"X-Content-Type-Options", "nosniff"},
                          {"Referrer-Policy", "no-referrer"}});
        return reply(connection, r, 200, std::string(file->body), std::string(file->mediaType).c_str(),
                     {{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}});
    }
    // Unknown paths get their 404 before the token is looked at; only these four resources ask for
    // it.
    const bool known = r.path == "/version" || r.path == "/status" || r.path == "/metrics" || r.path == "/convert";
    if (!known) return reply_error(connection, r, 404, "no such resource: " + kq::support::shown(r.path));
    if (token_) {
        const char* authorization = header_of(connection, MHD_HTTP_HEADER_AUTHORIZATION);
        if (!authorization || !token_->matches(authorization))
            return reply_error(connection, r, 401,
                               authorization ? "the token is wrong"
                                             : "a token is needed: Authorization: Bearer <token>",
                               {{"WWW-Authenticate", "Bearer"}});
    }
    if (r.path != "/convert") {
        if (!reading) return reply_error(connection, r, 405, "use GET", {{"Allow", "GET, HEAD"}});
        if (r.path == "/version")
            return reply(connection, r, 200,
                         "{\"twserve\":" + json_string(TWSERVE_VERSION) + ",\"module\":" +
                             json_string(moduleVersion_) + "}\n",
                         "application/json");
        if (r.path == "/status")
            return reply(connection, r, 200, stats_.status_json(TWSERVE_VERSION, moduleVersion_, gauges()),
                         "application/json");
        return reply(connection, r, 200, stats_.metrics_text(TWSERVE_VERSION, moduleVersion_, gauges()),
                     "text/plain; version=0.0.4");
    }

    if (m != "PUT" && m != "POST")
        return reply_error(connection, r, 405, "use PUT or POST with the document as the body",
                           {{"Allow", "PUT, POST"}});
    // Set before the parameters are parsed, so a refused conversion is still logged and counted as
    // one.
    r.conversion = true;
    QueryParameters query;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &add_parameter, &query);
    const char* accept = header_of(connection, MHD_HTTP_HEADER_ACCEPT);
    RequestError error;
    if (!parse_conversion_request(query, accept ? accept : "", r.conv, error))
        return reply_error(connection, r, error.status, error.message);
    // The server's limit applies only up to what the format itself allows.
    r.conv.options.maxBytes = std::min(options_.maxBytes, kq::convert::kFormatMaxBytes);
    r.conv.options.timeout = options_.timeout;

    const char* length = header_of(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* encoding = header_of(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // Stays empty for a chunked body, whose size is unknown here; take_body() enforces the limit
    // as the pieces arrive.
    std::optional<uint64_t> bytes;
    if (length) {
        bytes = kq::support::parse_count(length);
        if (!bytes) return reply_error(connection, r, 400, "the Content-Length is not a number");
        if (*bytes > options_.maxBytes)
            return reply_error(connection, r, 413, "the body is over the limit of " + size_text(options_.maxBytes));
    } else if (!starts_with_nocase(encoding, "chunked")) {
        // Whatever follows cannot be told from the next request: close.
        return reply_error(connection, r, 411, "a body needs a Content-Length or chunked transfer encoding",
                           {{MHD_HTTP_HEADER_CONNECTION, "close"}});
    }
    if (draining_) return reply_error(connection, r, 503, "the server is stopping", {{"Retry-After", "1"}});
    // An early refusal that spares the upload. The queue may still fill while the body arrives, so
    // start_conversion() checks the result of submit() as well.
    if (pool_.full())
        return reply_error(connection, r, 503, "every worker is busy and the queue is full", {{"Retry-After", "1"}});
    r.body = std::make_unique<BodySpool>(options_.spoolAbove);
    if (bytes) r.body->expect(*bytes);
    // Only POST is taken as a form; a PUT with this content type has its body converted as it
    // stands.
    if (m == "POST" && starts_with_nocase(header_of(connection, MHD_HTTP_HEADER_CONTENT_TYPE), "multipart/form-data")) {
        // The post processor keeps the address of r, which stays valid because the Request is on
        // the heap until completed().
        r.form = MHD_create_post_processor(connection, kFormBuffer, &form_field, &r);
        if (!r.form) return reply_error(connection, r, 400, "the multipart/form-data body has no boundary");
    }
    return MHD_YES;
}

int Service::take_body(MHD_Connection*, Request& r, const char* data, std::size_t size) {
    // Added before the check, so the piece that crosses the limit is in the logged count. With a
    // limit of 100, pieces of 60 and 50 are cut at 110.
    r.received += size;
    if (r.received > options_.maxBytes) {
        // The refusal goes through the watch rather than reply_error(), and completed() finds its
        // status with cut_status().
        watch_.cut(r.watch, 413, "the body is over the limit of " + size_text(options_.maxBytes));
        return MHD_NO;
    }
    if (!watch_.body_received(r.watch, size)) return MHD_NO;
    if (r.form) {
        if (MHD_post_process(r.form, data, size) != MHD_YES) {
            // A form_field() failure and a syntax error both end parsing the same way; formFailed
            // tells which one it was.
            if (r.formFailed) watch_.cut(r.watch, 500, without_spool_path(r.body->error()));
            else watch_.cut(r.watch, 400, "the multipart/form-data body is malformed");
            return MHD_NO;
        }
        return MHD_YES;
    }
    if (!r.body->append({data, size})) {
        watch_.cut(r.watch, 500, without_spool_path(r.body->error()));
        return MHD_NO;
    }
    return MHD_YES;
}

// Runs when the body is complete, also for an empty one. Checks the form, hands the spooled body
// to a job and queues that, then goes on to answer_conversion(), which usually has to wait.
int Service::start_conversion(MHD_Connection* connection, Request& r) {
    if (!r.conversion) return MHD_NO; // answered on the first call
    if (!watch_.busy(r.watch)) return MHD_NO;
    if (r.form) {
        // Destroying the post processor is what reveals whether the form was complete, so this
        // comes before the field count is trusted.
        const bool complete = MHD_destroy_post_processor(r.form) == MHD_YES;
        r.form = nullptr;
        if (!complete) return reply_error(connection, r, 400, "the multipart/form-data body is malformed");
        if (r.fileFields == 0) return reply_error(connection, r, 400, "the form has no \"file\" field");
        if (r.fileFields > 1)
            return reply_error(connection, r, 400,
                               "the form has " + std::to_string(r.fileFields) + " \"file\" fields: send one");
    }
    const std::string name = r.fileName.empty() ? "document" : r.fileName;
    auto job = std::make_shared<ConversionJob>(connection, std::move(r.body), r.conv.options, name);
    {
        // The job is listed before it is submitted, so cancel_conversions() can reach it from the
        // moment a worker may run it.
        std::lock_guard lock(jobsMutex_);
        jobs_.insert(job);
    }
    // The task holds its own reference, so the job outlives the Request if the client leaves
    // during the conversion. A refused job is taken off the list again.
    if (!pool_.submit([this, job] { job->run(converter_); })) {
        std::lock_guard lock(jobsMutex_);
        jobs_.erase(job);
        return reply_error(connection, r, 503, "every worker is busy and the queue is full", {{"Retry-After", "1"}});
    }
    r.job = std::move(job);
    return answer_conversion(connection, r);
}

// Turns a failed or timed-out result into an error reply. Only reached before any output was sent,
// when the status line is still free to choose.
int Service::reply_result(MHD_Connection* connection, Request& r, const kq::convert::Result& result) {
    using kq::convert::Status;
    // The library names the temporary files it spools to.
    const std::string error = without_spool_path(result.error);
    switch (result.status) {
    case Status::InputTooLarge:
    case Status::FormatTooLarge: return reply_error(connection, r, 413, error);
    case Status::BadOptions: return reply_error(connection, r, 400, error);
    case Status::InputError: return reply_error(connection, r, 400, error);
    case Status::NotTotalWord: return reply_error(connection, r, 415, error);
    case Status::OutputError:
        if (r.job->cancelled()) return reply_error(connection, r, 503, "the server is stopping");
        return reply_error(connection, r, 500, error);
    // The caller passes an Ok result only when the text ended by timeout, so falling out of the
    // switch leads to the time limit message.
    case Status::Ok: break;
    }
    char limit[32];
    // The timeout is in milliseconds and %g drops trailing zeros: 1500 becomes "1.5 s" and 30000
    // becomes "30 s".
    std::snprintf(limit, sizeof limit, "%g s", static_cast<double>(options_.timeout.count()) / 1000.0);
    return reply_error(connection, r, 503, std::string("the conversion took longer than the limit of ") + limit);
}

int Service::answer_conversion(MHD_Connection* connection, Request& r) {
    const auto readiness = r.job->ready_or_suspend();
    // Nothing is queued yet; handle() comes back here through r.job when the connection resumes.
    if (readiness == ConversionJob::Readiness::Pending) return MHD_YES;
    const bool streaming = readiness == ConversionJob::Readiness::Streaming;
    if (!streaming) {
        const auto& result = r.job->result();
        // A timeout is refused here even though the status is Ok, so a finished output that was
        // cut short by time is not sent as a success.
        if (!result.ok() || result.metadata.textEnd == kq::convert::TextEnd::Timeout)
            return reply_result(connection, r, result);
    }
    // A finished output goes out from the job's buffer as it is; a stream
    // through the content reader.
    auto* owner = new std::shared_ptr<ConversionJob>(r.job);
    MHD_Response* response = nullptr;
    if (streaming) {
        response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 64 * 1024, &read_output, owner,
                                                     &release_output);
    } else {
        const std::string_view output = r.job->output();
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            output.size(), const_cast<char*>(output.data()), &release_output, owner);
        // Known only for a finished output; for a stream it stays 0 and completed() asks the job
        // instead.
        r.bytesOut = output.size();
    }
    if (!response) {
        // Without a response the library never calls the release function, so the reference must
        // be freed here.
        release_output(owner);
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.conv.mediaType.c_str());
    MHD_add_response_header(response, "X-Bytes-In", std::to_string(r.job->body_bytes()).c_str());
    if (streaming) {
        // The number of characters is not known when a stream's header goes out, so it is
        // announced as a trailer and the job is given the response.
        MHD_add_response_header(response, "Trailer", "X-Chars-Out");
        r.job->set_response(response);
    } else {
        const auto& result = r.job->result();
        MHD_add_response_header(response, "X-Chars-Out", std::to_string(result.charsOut).c_str());
        MHD_add_response_header(response, "X-Text-End", kq::convert::text_end_name(result.metadata.textEnd));
    }
    if (draining_) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, 200, response);
    // Drops only this function's reference; a queued response is kept by the library until it has
    // been sent.
    MHD_destroy_response(response);
    r.status = 200;
    return queued;
}

// Stores the reply in r.deferred in either case, then sends it at once or leaves it for handle()
// to send on the next call, depending on deferReply.
int Service::reply(MHD_Connection* connection, Request& r, unsigned status, const std::string& body,
                   const char* mediaType, std::initializer_list<Header> headers) {
    if (!watch_.busy(r.watch)) return MHD_NO;
    r.deferred = Request::Reply{status, body, mediaType, {}};
    for (const auto& h : headers) r.deferred->headers.emplace_back(h.name, h.value);
    return r.deferReply ? MHD_YES : send_reply(connection, r);
}

int Service::send_reply(MHD_Connection* connection, Request& r) {
    const Request::Reply reply = std::move(*r.deferred);
    r.deferred.reset();
    // The body is a local that ends with this function, while the library sends later, so it must
    // copy it.
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.mediaType.c_str());
    for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    if (draining_) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
    MHD_destroy_response(response);
    r.status = reply.status;
    r.bytesOut = reply.body.size();
    return queued;
}

int Service::reply_error(MHD_Connection* connection, Request& r, unsigned status, const std::string& message,
                         std::initializer_list<Header> headers) {
    return reply(connection, r, status, error_body(status, message), "application/json; charset=utf-8", headers);
}

// The library's last call for a request, whether it was answered or cut off. The log and the
// statistics read the Request, so it is deleted at the very end.
void Service::completed(MHD_Connection*, void** requestContext, int termination) {
    auto* r = static_cast<Request*>(*requestContext);
    if (!r) return;
    *requestContext = nullptr;
    if (!r->begun) { // the library answered it or the client left before its header ended
        delete r;
        return;
    }
    if (r->job) {
        // A worker may still be running this job, so it is told that the request is over before it
        // is taken off the list.
        r->job->detach();
        if (r->status == 200 && r->bytesOut == 0) r->bytesOut = r->job->bytes_sent();
        std::lock_guard lock(jobsMutex_);
        jobs_.erase(r->job);
    }
    // Status 0 means that no reply was queued, so the watch supplies the status with which it cut
    // the connection.
    unsigned status = r->status ? r->status : watch_.cut_status(r->watch);
    // A response cut short (the client left, a stream failed) counts as none.
    if (termination != MHD_REQUEST_TERMINATED_COMPLETED_OK && status < 400) status = 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - r->start);
    log_.write({r->client, r->method, r->path, r->conversion ? r->conv.formatName : std::string_view{},
                status, r->received, r->bytesOut, elapsed});
    stats_.request_ended(status, r->received, r->bytesOut, elapsed, r->conversion);
    watch_.request_done(r->watch);
    delete r;
}

} // namespace twserve
