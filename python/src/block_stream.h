// A document converted to blocks on a thread of its own, one JSON line per
// block handed to Python as it asks: the conversion waits while a few lines
// are queued, so memory stays the same however long the document.
#pragma once

#include <pybind11/pybind11.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "conversion.h"
#include "source.h"

namespace kq_py {

class BlockStream {
public:
    // `options.format` must be Blocks. Starts converting at once.
    BlockStream(const kq::convert::Converter& converter, kq::convert::Options options, Source source);
    ~BlockStream();
    BlockStream(const BlockStream&) = delete;
    BlockStream& operator=(const BlockStream&) = delete;

    // The lines queued (each one block as JSON), at least one, or none after
    // the last; waits without the GIL.
    pybind11::list take_lines();
    // After an empty take_lines: the result tuple of the conversion.
    pybind11::tuple result();
    // Stops the conversion at its next chunk and waits for its thread.
    void close();

private:
    bool take_chunk(std::string_view chunk);
    void push_line(std::string line);

    // Lines queued before the conversion waits; a line is one block, and a
    // block holds at most one paragraph.
    static constexpr std::size_t kQueuedBytes = 256 * 1024;

    kq::convert::Options options_;
    Source source_;
    std::string partial_; // the conversion thread's unfinished line
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::size_t queuedBytes_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
    Converted converted_;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace kq_py
