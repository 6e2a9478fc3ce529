#include "connection_watch.h"

#include <algorithm>
#include <string>
#include <sys/socket.h>

#include "json_reply.h"

namespace twserve {

using Clock = std::chrono::steady_clock;

enum class Phase { Header, Body, Busy };

struct ConnectionWatch::Entry {
    int fd;
    Phase phase = Phase::Header;
    Clock::time_point since = Clock::now();
    uint64_t bodyBytes = 0;
    bool cut = false;
    unsigned cutStatus = 0;
    bool served = false; // a request on this connection has been answered
};

namespace {

// The body must have reached the rate over its time so far, less a grace of
// five seconds: a small body on a link slower than the rate (20 KB at 10 KB/s
// against 64K) is done before, and a client that trickles is cut off soon
// after.
constexpr std::chrono::milliseconds kBodyGrace{5000};

} // namespace

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds headerTimeout, uint64_t minBodyRate)
    : headerTimeout_(headerTimeout), minBodyRate_(minBodyRate), thread_([this] { run(); }) {}

ConnectionWatch::~ConnectionWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
    for (Entry* e : entries_) delete e;
}

ConnectionWatch::Entry* ConnectionWatch::opened(int fd) {
    auto* entry = new Entry{fd};
    std::lock_guard lock(mutex_);
    entries_.insert(entry);
    return entry;
}

void ConnectionWatch::closed(Entry* entry) {
    {
        std::lock_guard lock(mutex_);
        entries_.erase(entry);
    }
    delete entry;
}

bool ConnectionWatch::header_done(Entry* entry) {
    std::lock_guard lock(mutex_);
    if (entry->cut) return false;
    entry->phase = Phase::Body;
    entry->since = Clock::now();
    entry->bodyBytes = 0;
    return true;
}

bool ConnectionWatch::body_received(Entry* entry, uint64_t bytes) {
    std::lock_guard lock(mutex_);
    entry->bodyBytes += bytes;
    return !entry->cut;
}

bool ConnectionWatch::busy(Entry* entry) {
    std::lock_guard lock(mutex_);
    if (entry->cut) return false;
    entry->phase = Phase::Busy;
    return true;
}

void ConnectionWatch::request_done(Entry* entry) {
    std::lock_guard lock(mutex_);
    entry->cutStatus = 0;
    entry->served = true;
    entry->phase = Phase::Header;
    entry->since = Clock::now();
}

void ConnectionWatch::cut(Entry* entry, unsigned status, std::string_view message) {
    std::lock_guard lock(mutex_);
    if (!entry->cut) cut_locked(entry, status, message);
}

unsigned ConnectionWatch::cut_status(Entry* entry) {
    std::lock_guard lock(mutex_);
    return entry->cutStatus;
}

void ConnectionWatch::cut_locked(Entry* entry, unsigned status, std::string_view message) {
    entry->cut = true;
    entry->cutStatus = status;
    if (!message.empty()) {
        // The library writes nothing while it reads a request, so these bytes
        // are the only ones on the socket; one small send fits the empty buffer.
        const std::string response = raw_error_response(status, message);
        [[maybe_unused]] const ssize_t sent =
            ::send(entry->fd, response.data(), response.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    ::shutdown(entry->fd, SHUT_RDWR);
}

void ConnectionWatch::run() {
    const auto period = std::clamp(headerTimeout_ / 4, std::chrono::milliseconds(10),
                                   std::chrono::milliseconds(100));
    const std::string headerLate = "the request header did not arrive within " +
                                   std::to_string(headerTimeout_.count()) + " ms";
    const std::string bodySlow = "the request body arrived slower than " +
                                 std::to_string(minBodyRate_) + " bytes per second";
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, period, [this] { return stopping_; })) {
        const auto now = Clock::now();
        for (Entry* e : entries_) {
            if (e->cut) continue;
            const auto elapsed = now - e->since;
            if (e->phase == Phase::Header && elapsed > headerTimeout_) {
                // After an answered request this is most likely an idle
                // keep-alive connection: it is closed without a reply, which
                // its client would take for the answer to its next request.
                cut_locked(e, 408, e->served ? std::string_view{} : std::string_view{headerLate});
            } else if (e->phase == Phase::Body && elapsed > kBodyGrace && minBodyRate_ > 0) {
                const double seconds = std::chrono::duration<double>(elapsed - kBodyGrace).count();
                if (static_cast<double>(e->bodyBytes) < seconds * static_cast<double>(minBodyRate_))
                    cut_locked(e, 408, bodySlow);
            }
        }
    }
}

} // namespace twserve
