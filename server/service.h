// The HTTP side of twserve over libmicrohttpd: routes, the checks on each
// request (token, header size, body length, queue), bodies into spools,
// conversions onto the worker pool, and the replies.
#ifndef TWSERVE_SERVICE_H
#define TWSERVE_SERVICE_H

#include <kq/convert.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "access_log.h"
#include "connection_watch.h"
#include "options.h"
#include "request_options.h"
#include "stats.h"
#include "token.h"
#include "worker_pool.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace twserve {

struct Request;
class ConversionJob;

class Service {
public:
    // token: none when no token is needed.
    Service(const ServerOptions& options, const kq::convert::Converter& converter,
            const TokenFile* token, AccessLog& log);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Serves on a listening socket (taken over). False with error set when
    // the library cannot start.
    bool start(int listenFd, bool ipv6, std::string& error);
    bool idle() const;

    // Shutdown, in order: stop accepting; wait (up to a deadline) until
    // idle(): nothing in flight; stop the conversions still running; stop.
    void stop_accepting();
    void cancel_conversions();
    void stop();

    // The library's callbacks.
    void* request_line(const char* target);
    int handle(MHD_Connection* connection, const char* url, const char* method,
               const char* uploadData, std::size_t* uploadSize, void** requestContext,
               const char* version);
    void completed(MHD_Connection* connection, void** requestContext, int termination);
    void connection_event(MHD_Connection* connection, void** socketContext, int event);

private:
    int first_call(MHD_Connection* connection, Request& r, const char* url, const char* method,
                   const char* version);
    // Why a request cannot be taken as it is sent, if it cannot.
    std::optional<RequestError> malformed(MHD_Connection* connection, const Request& r, const char* url,
                                          const char* version) const;
    int start_conversion(MHD_Connection* connection, Request& r);
    int answer_conversion(MHD_Connection* connection, Request& r);
    int take_body(MHD_Connection* connection, Request& r, const char* data, std::size_t size);
    struct Header {
        const char* name;
        std::string value;
    };
    int reply(MHD_Connection* connection, Request& r, unsigned status, const std::string& body,
              const char* mediaType, std::initializer_list<Header> headers = {});
    int reply_error(MHD_Connection* connection, Request& r, unsigned status, const std::string& message,
                    std::initializer_list<Header> headers = {});
    int send_reply(MHD_Connection* connection, Request& r);
    int reply_result(MHD_Connection* connection, Request& r, const kq::convert::Result& result);
    Gauges gauges() const;

    const ServerOptions options_;
    const kq::convert::Converter& converter_;
    const TokenFile* const token_;
    const std::string moduleVersion_;
    AccessLog& log_;
    Stats stats_;
    ConnectionWatch watch_;
    WorkerPool pool_;
    MHD_Daemon* daemon_ = nullptr;
    int listening_ = -1; // the listening socket, once the library gave it back
    std::atomic<bool> draining_{false};
    mutable std::mutex jobsMutex_;
    std::unordered_set<std::shared_ptr<ConversionJob>> jobs_; // conversions in flight
};

} // namespace twserve

#endif
