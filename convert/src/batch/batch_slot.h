// One input of a batch on its way: converted by a worker into memory (a
// temporary file past kBatchMemoryPerOutput) or its own file, then emitted.
// Slots are reused by the inputs that come a window later.
#pragma once

#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>

#include "kq/batch.h"
#include "kq/support/atomic_file.h"
#include "kq/support/fd.h"

namespace kq::convert::detail {

using kq::support::AtomicFile;
using kq::support::Fd;

struct BatchSlot {
    BatchInput input;
    bool done = false;
    Status failure = Status::Ok; // the first failure: the library's or the batch's own
    std::string error;           // one line, naming the file
    std::string skipped;         // not empty: not converted, and why
    Result result;               // what the library said
    std::string outputPath;      // with an output folder
    std::unique_ptr<AtomicFile> file; // with an output folder, until committed
    std::string memory;          // the output, while it fits (collected: all of it)
    std::string escaped;         // a jsonl chunk escaped for the record
    std::string record;          // jsonl: the record, or its text before the content
    Fd temp;                     // the rest of it; kept for the next input of the slot
    uint64_t inTemp = 0;
    bool streamed = false;       // its output went straight to the destination
    bool halts = false;          // nothing after it is emitted: the destination is an input
    uint64_t bytesRead = 0;      // as the progress callback was last told
    std::unique_lock<std::mutex> turn; // unordered: the destination, held while streaming

    void fail(Status status, std::string message) {
        failure = status;
        error = std::move(message);
    }
    bool failed() const { return failure != Status::Ok; }

    void reset_for_next() {
        done = false;
        failure = Status::Ok;
        error.clear();
        skipped.clear();
        record.clear();
        result = {};
        outputPath.clear();
        file.reset();
        memory.clear();
        if (inTemp != 0 && ::ftruncate(temp.get(), 0) != 0) temp.reset();
        inTemp = 0;
        streamed = false;
        halts = false;
        bytesRead = 0;
    }
};

} // namespace kq::convert::detail
