// One document through the module into one output format: the read loop.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

#include "format_sink.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "writer.h"

namespace kq::convert::detail {

// The progress callback threw; the message says what it threw, when that
// was a std::exception.
class ProgressFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReadLimits {
    uint64_t maxChars = 0; // 0: none
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::function<void(uint64_t)> progress;
};

// Drives the document to the end of its text or input, or to the break at
// which a limit stopped it: VwStreamSection, then reads. `metadata` comes
// with bytes in, code page and module version; the counts and the text end
// are added, and `complete` adds what is known once the reads are done
// (the input's hash) before the output's end is written. Throws std::system_error naming
// `inputName` when a host Read failed, OutputError when the output could not
// be written, ProgressFailure when the progress callback threw. The writer
// is flushed.
void convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings, const ReadLimits& limits, Metadata& metadata,
             const std::function<void(Metadata&)>& complete);

} // namespace kq::convert::detail
