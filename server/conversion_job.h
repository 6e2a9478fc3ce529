// One conversion between a worker thread and the connection that asked for
// it. The worker converts into a bounded buffer; the connection, suspended
// meanwhile, is resumed when the conversion has finished (the whole output
// is then sent with its length) or when the buffer is full (the response
// then starts, and the rest streams: the worker waits for room, the
// connection for output).
#ifndef TWSERVE_CONVERSION_JOB_H
#define TWSERVE_CONVERSION_JOB_H

#include <kq/convert.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "body_spool.h"

struct MHD_Connection;
struct MHD_Response;

namespace twserve {

class ConversionJob {
public:
    ConversionJob(MHD_Connection* connection, std::unique_ptr<BodySpool> body,
                  kq::convert::Options options, std::string inputName);

    // On a worker thread.
    void run(const kq::convert::Converter& converter);

    // On the connection's thread, from the request handler: what to answer.
    enum class Readiness { Pending, Finished, Streaming };
    // Suspends the connection when there is nothing to answer yet; otherwise
    // says what there is. Streaming: the buffer filled before the end, the
    // response must start as a stream (and the job now counts on it).
    Readiness ready_or_suspend();
    // Once Finished.
    const kq::convert::Result& result() const noexcept { return result_; }
    bool cancelled() const;
    uint64_t body_bytes() const noexcept { return bodyBytes_; }
    // Once Finished: the whole output, which no longer changes.
    std::string_view output() const;

    // The response's content reader: copies waiting output; suspends the
    // connection when none is there yet. Returns the byte count, or -1 at
    // the end of a good stream, -2 at the end of a failed one.
    long read(char* into, std::size_t max);
    // The streaming response, to add the characters-out trailer at its end.
    void set_response(MHD_Response* response);
    uint64_t bytes_sent() const;

    // The server stops: the conversion stops at its next output, and the
    // connection is resumed to answer.
    void cancel();
    // The request ended: the conversion stops at its next output and
    // nothing touches the connection again.
    void detach();

private:
    bool take_output(std::string_view chunk);
    void wake_connection_locked();

    mutable std::mutex mutex_;
    std::condition_variable room_;
    MHD_Connection* connection_;
    MHD_Response* response_ = nullptr;
    std::unique_ptr<BodySpool> body_;
    const uint64_t bodyBytes_;
    kq::convert::Options options_;
    std::string inputName_;
    std::string out_;
    std::size_t sent_ = 0;       // of out_, already given to the connection
    uint64_t sentTotal_ = 0;
    bool suspended_ = false;
    bool streaming_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
    kq::convert::Result result_;
};

// The output held before a response must start as a stream, and the most a
// stream keeps waiting for a slow reader.
inline constexpr std::size_t kOutputBuffer = std::size_t{1} << 20;

} // namespace twserve

#endif
