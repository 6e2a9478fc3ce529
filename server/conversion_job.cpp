/*
 * Passes converted text from a worker to a connection through out_. The worker's run feeds the
 * converter, whose chunks reach take_output; the connection's side first calls ready_or_suspend,
 * then drains the buffer through read. One mutex guards the shared flags and the buffer, and
 * suspended_ records that the connection is parked and needs a resume. Cancelling or detaching
 * sets the flag that makes take_output refuse the next chunk.
 */
#include "conversion_job.h"

#include <microhttpd.h>

#include <cstring>

namespace twserve {

namespace {

// A stream wakes its connection for this much output, not for every chunk.
constexpr std::size_t kStreamWake = 64 * 1024;

} // namespace

// bodyBytes_ reads the size through the member body_, as the parameter has been moved from by
// then; this relies on body_ being declared first.
ConversionJob::ConversionJob(MHD_Connection* connection, std::unique_ptr<BodySpool> body,
                             kq::convert::Options options, std::string inputName)
    : connection_(connection), body_(std::move(body)), bodyBytes_(body_->size()),
      options_(std::move(options)), inputName_(std::move(inputName)) {}

void ConversionJob::run(const kq::convert::Converter& converter) {
    kq::convert::Result result;
    if (cancelled()) {
        result.status = kq::convert::Status::OutputError;
        result.error = "cancelled";
    } else {
        try {
            const auto output = kq::convert::Output::callback(
                [this](std::string_view chunk) { return take_output(chunk); }, "the response");
            result = converter.convert(body_->input(inputName_), output, options_);
        } catch (const std::exception& e) {
            result = {};
            result.status = kq::convert::Status::OutputError;
            result.error = std::string("conversion failed: ") + e.what();
        }
    }
    // The result is stored under the same lock as finished_, so whoever has seen Finished can read
    // it without locking.
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    finished_ = true;
    body_.reset(); // the temporary file goes now, not when the response ends
    wake_connection_locked();
}

bool ConversionJob::take_output(std::string_view chunk) {
    std::unique_lock lock(mutex_);
    if (cancelled_) return false;
    // Sent bytes are dropped only once they are at least half the buffer, so an erase never moves
    // more bytes than it removes: with 1000 held and 500 sent, 500 move.
    if (sent_ > 0 && sent_ * 2 >= out_.size()) {
        out_.erase(0, sent_);
        sent_ = 0;
    }
    out_.append(chunk);
    const std::size_t waiting = out_.size() - sent_;
    if (waiting >= kOutputBuffer || (streaming_ && waiting >= kStreamWake)) wake_connection_locked();
    // The chunk is already in the buffer, which can therefore pass kOutputBuffer by up to one
    // chunk. The wait releases the mutex, so read can make room.
    room_.wait(lock, [this] { return cancelled_ || out_.size() - sent_ < kOutputBuffer; });
    return !cancelled_;
}

void ConversionJob::wake_connection_locked() {
    // Clearing the flag first pairs each suspension with a single resume.
    if (suspended_) {
        suspended_ = false;
        MHD_resume_connection(connection_);
    }
}

ConversionJob::Readiness ConversionJob::ready_or_suspend() {
    std::lock_guard lock(mutex_);
    if (finished_) return Readiness::Finished;
    if (out_.size() - sent_ >= kOutputBuffer) {
        streaming_ = true;
        return Readiness::Streaming;
    }
    // Flag and suspension are set under the lock that covered the checks above; otherwise the
    // worker could finish in between and its wake-up would be lost.
    suspended_ = true;
    MHD_suspend_connection(connection_);
    return Readiness::Pending;
}

bool ConversionJob::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::string_view ConversionJob::output() const {
    std::lock_guard lock(mutex_);
    return std::string_view(out_).substr(sent_);
}

long ConversionJob::read(char* into, std::size_t max) {
    std::lock_guard lock(mutex_);
    const std::size_t waiting = out_.size() - sent_;
    if (waiting > 0) {
        const std::size_t n = std::min(waiting, max);
        std::memcpy(into, out_.data() + sent_, n);
        sent_ += n;
        sentTotal_ += n;
        room_.notify_one();
        return static_cast<long>(n);
    }
    if (finished_) {
        // A conversion that reports ok but whose text ended by time-out still ends the stream as
        // failed.
        const bool good = result_.ok() && result_.metadata.textEnd != kq::convert::TextEnd::Timeout;
        if (good && response_)
            MHD_add_response_footer(response_, "X-Chars-Out", std::to_string(result_.charsOut).c_str());
        return good ? -1 : -2;
    }
    if (cancelled_) return -2;
    suspended_ = true;
    MHD_suspend_connection(connection_);
    return 0;
}

void ConversionJob::set_response(MHD_Response* response) {
    std::lock_guard lock(mutex_);
    response_ = response;
}

uint64_t ConversionJob::bytes_sent() const {
    std::lock_guard lock(mutex_);
    return sentTotal_;
}

// Nothing is resumed here: the worker leaves its wait, take_output returns false, and run wakes
// the connection when it finishes.
void ConversionJob::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    room_.notify_all();
}

} // namespace twserve

namespace twserve {

void ConversionJob::detach() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        // With the flag down, the worker's later wake-up does nothing and never uses the null
        // connection.
        suspended_ = false; // the library has closed the connection, suspended or not
        connection_ = nullptr;
    }
    room_.notify_all();
}

} // namespace twserve
