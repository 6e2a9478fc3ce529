// Deadlines the HTTP library does not keep itself: a request's whole header
// must arrive within the header time-out, however slowly it trickles, and a
// body at no less than the minimum rate. A thread looks at every connection
// a few times a second and cuts off the late ones: it writes a 408 response
// on the socket and shuts it down, and the library then closes it. A
// connection idle past the header time-out after an answered request (an
// idle keep-alive) is shut down without a reply.
//
// Each connection is in one phase: waiting for a header (from its opening
// or the end of its last request), receiving a body, or busy (being
// answered: no deadline here; the library's I/O time-out still applies).
// Every change of phase fails once the connection has been cut, so a cut
// never races a response of the server's own.
#ifndef TWSERVE_CONNECTION_WATCH_H
#define TWSERVE_CONNECTION_WATCH_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace twserve {

class ConnectionWatch {
public:
    struct Entry;

    ConnectionWatch(std::chrono::milliseconds headerTimeout, uint64_t minBodyRate);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    Entry* opened(int fd);
    void closed(Entry* entry);

    // Phase changes; false when the connection was already cut.
    bool header_done(Entry* entry);
    bool body_received(Entry* entry, uint64_t bytes);
    bool busy(Entry* entry);
    void request_done(Entry* entry);

    // Cuts the connection now with this status and message (a body over the
    // byte limit, found while it arrives).
    void cut(Entry* entry, unsigned status, std::string_view message);
    // The status a cut connection was answered with; 0 when not cut.
    unsigned cut_status(Entry* entry);

private:
    void run();
    void cut_locked(Entry* entry, unsigned status, std::string_view message);

    const std::chrono::milliseconds headerTimeout_;
    const uint64_t minBodyRate_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::unordered_set<Entry*> entries_;
    std::thread thread_;
};

} // namespace twserve

#endif
