// One input of a batch converted into its slot: the checks that need no
// conversion, the conversion into the slot's holding (or straight into the
// destination, or into memory for the caller), and an output folder's file.
#include "batch_impl.h"
#include "batch_names.h"
#include "error_text.h"
#include "kq/support/file_error.h"
#include "kq/support/json_text.h"
#include "kq/support/write_all.h"
#include "output_names.h"

namespace kq::convert {

using detail::BatchSlot;
using kq::support::shown;

void Batch::Impl::convert_into(std::size_t i, BatchSlot& s) {
    const std::string& path = s.input.outputName.empty() ? s.input.path : s.input.outputName;
    std::string inFolder, relative;
    if (in_folder()) {
        relative = detail::mirrored_relative(path, o.outputExtension.c_str());
        inFolder = detail::mirrored_output(o.outputDir, path, o.outputExtension.c_str());
    }
    if (!s.input.skipped.empty()) {
        s.skipped = s.input.skipped;
    } else if (usable(s) && o.skipExisting && in_folder() && output_is_current(s.input, inFolder)) {
        s.skipped = shown(inFolder) + ": present and not older than its input; not converted again";
        s.outputPath = inFolder;
    } else if (!s.failed()) {
        const Options options = options_for(s);
        if (o.collect) return collect(s, options);
        Result res;
        if (direct) {
            dest->flush();
            res = converter->convert(s.input.input, Output::fd(outputTarget ? outputTarget->fd() : o.outputFd, destName), options);
        } else {
            if (in_folder()) s.outputPath = inFolder;
            res = convert_held(i, s, options, relative);
        }
        if (!res.ok() && !s.failed()) s.fail(res.status, res.error);
        s.result = std::move(res);
        if (s.result.ok() && o.metadataOnly) {
            // The input's path first, so that each line says whose it is.
            const std::string line = "{\"path\":" + kq::support::json_string(s.input.path) + ","
                                     + metadata_json(s.result.metadata).substr(1) + "\n";
            if (!take_chunk(i, s, line) && !s.failed()) s.fail(Status::OutputError, destName + ": cannot write");
        }
        if (in_folder() && !s.failed()) put_in_folder(s, relative);
    }
    if (s.failed()) {
        s.file.reset();
        s.outputPath.clear();
    }
    // Made here, on the worker, so that emitting is only copying.
    if (jsonl() && !in_folder()) s.record = record_text(s);
}

// The checks before converting: an entry that is no input, an empty path,
// a late input that is the output file or whose output is taken.
bool Batch::Impl::usable(BatchSlot& s) {
    const BatchInput& in = s.input;
    if (!in.error.empty()) {
        s.fail(in.errorStatus, in.error);
    } else if (in.input.kind == Input::Kind::Path && in.input.pathName.empty()) {
        s.fail(Status::InputError, "an empty path");
    } else if (in.late && outputId && file_identity(in.path) == outputId) {
        // Late inputs come too late for the plan: the output file is then not written at all.
        s.fail(Status::OutputError, output_label() + ": is an input; refusing to overwrite it");
        outputIsInput.store(true, std::memory_order_relaxed);
        // A descriptor is written in place: nothing more goes to it.
        s.halts = outputTarget == nullptr;
    }
    return !s.failed();
}

Options Batch::Impl::options_for(BatchSlot& s) const {
    Options options = o.convert;
    // The batch writes a jsonl record around the content.
    if (jsonl()) {
        options.format = options.jsonlContent;
        options.jsonlContent = Format::Text;
    }
    if (o.metadataOnly) options.format = Format::Text;
    if (options.title.empty()) options.title = s.input.title;
    if (o.reading)
        options.progress = [this, &s](uint64_t at) {
            o.reading(at - s.bytesRead);
            s.bytesRead = at;
        };
    return options;
}

// The conversion into the slot's holding (or its file), chunk by chunk.
Result Batch::Impl::convert_held(std::size_t i, BatchSlot& s, const Options& options, const std::string& relative) {
    auto chunk = [&, i](std::string_view c) {
        if (o.metadataOnly) return !stop_set(); // only the metadata is kept
        if (in_folder()) {
            try {
                if (!s.file) s.file = tree->create(relative, shown(s.outputPath));
            } catch (const detail::OutputError& e) {
                if (!s.failed()) s.fail(Status::OutputError, e.what());
                return false;
            } catch (const kq::support::FileError& e) {
                if (!s.failed()) s.fail(Status::OutputError, e.what());
                return false;
            }
        }
        return take_chunk(i, s, c);
    };
    return converter->convert(s.input.input, Output::callback(chunk, in_folder() ? shown(s.outputPath) : destName),
                             options);
}

// The rest of the output into its file, which is put in place now (with
// fail-fast only when emitted, in order).
void Batch::Impl::put_in_folder(BatchSlot& s, const std::string& relative) {
    const std::string shownPath = shown(s.outputPath);
    try {
        if (!s.file) s.file = tree->create(relative, shownPath);
        if (const int err = kq::support::write_all(s.file->fd(), s.memory); err != 0)
            throw detail::OutputError(shownPath + ": cannot write: " + detail::error_text(err));
        s.memory.clear();
        bool isInput = false;
        if (auto id = file_identity(s.outputPath)) {
            std::lock_guard lock(namesMutex);
            isInput = inputIds.count(*id) != 0;
        }
        if (isInput) throw detail::OutputError(shownPath + ": is an input; not overwritten");
        if (!o.failFast) {
            s.file->commit();
            s.file.reset();
            std::lock_guard lock(namesMutex);
            record_output(s.outputPath, s.input.path);
        }
    } catch (const detail::OutputError& e) {
        s.fail(Status::OutputError, e.what());
    } catch (const kq::support::FileError& e) {
        s.fail(Status::OutputError, e.what());
    }
}

// Into memory, for the caller, with the options as they are.
void Batch::Impl::collect(BatchSlot& s, const Options& options) {
    s.memory.clear();
    try {
        s.result = converter->convert(s.input.input, Output::buffer(s.memory), options);
    } catch (const std::exception& e) {
        s.fail(Status::OutputError, e.what());
    }
}

} // namespace kq::convert
