// An input emitted: its output file put in place (with fail-fast only now,
// in order), its record or held output written, and the caller told.
#include <fmt/format.h>

#include "batch_impl.h"
#include "kq/support/file_error.h"
#include "kq/support/json_text.h"
#include "record.h"

namespace kq::convert {

using detail::BatchSlot;

void Batch::Impl::emit(std::size_t index, BatchSlot& s) {
    if (!s.failed() && in_folder() && s.file) {
        try {
            s.file->commit();
            std::lock_guard lock(namesMutex);
            record_output(s.outputPath, s.input.path);
        } catch (const kq::support::FileError& e) {
            s.fail(Status::OutputError, e.what());
            s.outputPath.clear();
        }
    }
    if (jsonl()) write_record(s);
    else if (!s.failed() && dest) stream_held(s);
    else if (o.metadataOnly && dest) write_failed_metadata(s);

    BatchItem item;
    item.index = index;
    item.input = &s.input;
    item.result = std::move(s.result);
    if (s.failed()) {
        if (item.result.ok()) item.result.status = s.failure;
        item.result.error = s.error;
    }
    item.outputPath = s.outputPath;
    item.skipped = s.skipped;
    if (o.collect) item.content = &s.memory;
    item.bytesReported = s.bytesRead;
    if (item.result.ok()) ++summary.succeeded;
    if (item.result.status == Status::OutputError) outputFailed = true;
    if (emitted) emitted(item);
}

// A failed input's metadata line: its path and what failed, so that every
// input has its line.
void Batch::Impl::write_failed_metadata(BatchSlot& s) {
    const std::string line = "{\"path\":" + kq::support::json_string(s.input.path)
                             + ",\"error\":" + kq::support::json_string(s.error) + "}\n";
    if (write_destination(line, nullptr)) flush_destination(nullptr);
}

// The record is the library's; the batch's own failures (an entry that is
// no input, an output it could not write) go into it as the library's
// would. The whole record, or for a content that follows, its text up to
// the content.
std::string Batch::Impl::record_text(const BatchSlot& s) const {
    if (!s.skipped.empty()) return skipped_record(s);
    Result result = s.result;
    if (s.failed()) {
        if (result.ok()) result.status = s.failure;
        result.error = s.error;
    }
    if (in_folder()) return jsonl_record(s.input.path, result, std::string_view(s.outputPath));
    if (!result.ok()) return jsonl_record(s.input.path, result);
    return detail::record_head(s.input.path, result) + "\"content\":\"";
}

// An input not converted: its reason in "error", and with an output folder
// the output already there, if any.
std::string Batch::Impl::skipped_record(const BatchSlot& s) const {
    using kq::support::json_string;
    const std::string tail = !in_folder()             ? "\"content\":null"
                             : s.outputPath.empty()   ? "\"output_path\":null"
                                                      : "\"output_path\":" + json_string(s.outputPath);
    return fmt::format("{{\"path\":{},\"status\":\"skipped\",\"error\":{},\"bytes_in\":0,\"chars_out\":0,\"ms\":0,"
                       "\"metadata\":null,{}}}\n",
                       json_string(s.input.path), json_string(s.skipped), tail);
}

void Batch::Impl::write_record(BatchSlot& s) {
    // With an output folder the commit, just now, may have failed.
    if (in_folder()) s.record = record_text(s);
    if (in_folder() || s.failed() || !s.skipped.empty()) {
        if (write_destination(s.record, &s)) flush_destination(&s);
        return;
    }
    if (!write_destination(s.record, &s)) return;
    // The record is closed even when its content could not all be read
    // back, so that the line stays one JSON object.
    write_held(s);
    if (write_destination("\"," + detail::record_tail(s.result), &s)) flush_destination(&s);
}

} // namespace kq::convert
