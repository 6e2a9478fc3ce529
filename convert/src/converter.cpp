// The library's entry: a Converter over one loaded module, and one call per
// document that reports every failure in its Result.
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "codepage.h"
#include "codepage_guess.h"
#include "document_conversion.h"
#include "identification.h"
#include "input_source.h"
#include "kq/convert.h"
#include "kq/host_options.h"
#include "kq/module.h"
#include "kq/support/json_text.h"
#include "kq/support/spill_buffer.h"
#include "kq/support/utf8_text.h"
#include "record.h"
#include "writer.h"

namespace kq::convert {

namespace {

// The module's version: its marker after the "=" of "QZV_VER=".
std::string version_number(const std::string& marker) {
    // A marker without "=" is returned whole rather than treated as an error.
    const auto eq = marker.find('=');
    return eq == std::string::npos ? marker : marker.substr(eq + 1);
}

// A record's content kept in memory up to this, beyond it in a temporary file.
constexpr uint64_t kKeptContentMemory = 1024 * 1024;

// The steady clock cannot step back when the system time is set, so the result is not negative.
// The cast drops the fraction: 1.9 ms counts as 1.
std::chrono::milliseconds elapsed_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// The "path" of a record: a path as given, else the input's name.
std::string record_path(const Input& input) {
    if (input.kind == Input::Kind::Path && input.name.empty()) return input.pathName;
    return detail::input_name(input);
}

// What makes an output unusable, in one line; empty when it can be used.
std::string output_refusal(const Output& output) {
    // This has to be asked before make_writer(), which dereferences the string pointer without a
    // test of its own. A descriptor is not tested here, so a bad one shows only when it is used.
    switch (output.kind) {
    case Output::Kind::Buffer: return output.string == nullptr ? "the output string is a null pointer" : "";
    case Output::Kind::Callback: return output.chunk ? "" : "the output callback is empty";
    case Output::Kind::Fd: break;
    }
    return {};
}

// The name identifies the output in error messages; an unnamed descriptor 5 becomes "fd 5".
std::unique_ptr<detail::Writer> make_writer(const Output& output) {
    switch (output.kind) {
    case Output::Kind::Buffer: return std::make_unique<detail::Writer>(*output.string);
    case Output::Kind::Callback:
        return std::make_unique<detail::Writer>(output.chunk,
                                                output.name.empty() ? "the output" : output.name);
    case Output::Kind::Fd: break;
    }
    return std::make_unique<detail::Writer>(
        output.descriptor, output.name.empty() ? "fd " + std::to_string(output.descriptor) : output.name);
}

} // namespace

// Members are initialised in the order they are declared, and version reads its marker from
// module, so module has to stay declared before version.
struct Converter::Impl {
    explicit Impl(const std::string& path)
        : module(path.empty() ? kq::Module::default_path() : path),
          version(version_number(module.version())) {}
    kq::Module module;
    std::string version;
    // Each known code page's table, in the order of codepages().
    const std::vector<detail::CodePage> pages = [] {
        std::vector<detail::CodePage> known;
        for (const int number : codepages()) known.push_back(*detail::CodePage::find(number));
        return known;
    }();
    // The position of the number in codepages() is also its index in pages. An unknown number
    // gives the position past the end, where at() throws std::out_of_range instead of reading
    // beyond the vector.
    const detail::CodePage& codepage(int number) const {
        const auto known = codepages();
        return pages.at(std::size_t(std::find(known.begin(), known.end(), number) - known.begin()));
    }
    // One conversion into `out`; the Result says what failed.
    Result convert_into(const Input& input, detail::Writer& out, const Options& options) const;
};

Converter::Converter(const std::string& modulePath) : impl_(std::make_unique<Impl>(modulePath)) {}
Converter::~Converter() = default;

const std::string& Converter::module_version() const noexcept { return impl_->version; }

// Options and output are checked before any input is opened. A plain format is written straight to
// the output while the document is read; a JSONL record first keeps its content aside, because its
// head is made from the finished Result.
Result Converter::convert(const Input& input, const Output& output, const Options& options) const {
    if (std::optional<OptionProblem> problem = check_options(options)) {
        Result refused;
        refused.status = Status::BadOptions;
        refused.error = std::move(problem->message);
        // Nothing has been read to guess from, so automatic choice reports the first known page.
        refused.metadata.codepage = options.codepage == kCodepageAuto ? codepages()[0] : options.codepage;
        refused.metadata.moduleVersion = impl_->version;
        return refused;
    }
    if (std::string refusal = output_refusal(output); !refusal.empty()) {
        Result refused;
        refused.status = Status::BadOptions;
        refused.error = std::move(refusal);
        return refused;
    }
    if (options.format != Format::Jsonl) {
        Result result;
        try {
            std::unique_ptr<detail::Writer> out = make_writer(output);
            result = impl_->convert_into(input, *out, options);
        } catch (const std::bad_alloc&) {
            result.status = Status::OutputError;
            result.error = "the output: out of memory";
        }
        return result;
    }
    // A record: the content is kept until the status is known.
    Options content = options;
    // The inner conversion renders the format of the record's content field; the record around it
    // is built below.
    content.format = options.jsonlContent;
    kq::support::SpillBuffer kept(kKeptContentMemory);
    Result result;
    try {
        detail::Writer keeper(
            [&](std::string_view chunk) {
                if (!kept.append(chunk)) detail::spill_failed(kept.failure());
                return true;
            },
            "the record's content");
        result = impl_->convert_into(input, keeper, content);
        // The real output gets its writer only now, so nothing of the record reaches it before the
        // conversion has ended.
        std::unique_ptr<detail::Writer> out = make_writer(output);
        if (result.ok()) {
            // The content becomes one JSON string between head and tail, escaped chunk by chunk so
            // that a large document is not held in memory a second time.
            out->write(detail::record_head(record_path(input), result) + "\"content\":\"");
            std::string escaped;
            const bool whole = kept.read([&](std::string_view chunk) {
                escaped.clear();
                kq::support::append_json_escaped(escaped, chunk);
                out->write(escaped);
            });
            if (!whole) detail::spill_failed(kept.failure());
            out->write("\"," + detail::record_tail(result));
        } else {
            out->write(jsonl_record(record_path(input), result));
        }
        // The flush stays inside the try block so that a failure of the last write still changes
        // the status.
        out->flush();
    } catch (const detail::OutputError& e) {
        // The content counts as written only in a whole record.
        result.status = Status::OutputError;
        result.error = e.what();
        result.charsOut = 0;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is caught ahead of its base std::exception, which would otherwise take it
        // and report its bare text.
        result.status = Status::OutputError;
        result.error = "the output: out of memory";
        result.charsOut = 0;
    } catch (const std::exception& e) {
        // What an output callback threw.
        result.status = Status::OutputError;
        result.error = e.what();
        result.charsOut = 0;
    } catch (...) {
        result.status = Status::OutputError;
        result.error = (output.name.empty() ? "the output" : output.name) + ": the callback threw";
        result.charsOut = 0;
    }
    return result;
}

// Opens and identifies the input, chooses the code page, then runs the read loop into `out`. Each
// stage fills `result` as it goes, so a later failure still reports what was learned before it,
// such as the bytes in and the code page.
Result Converter::Impl::convert_into(const Input& input, detail::Writer& out, const Options& options) const {
    const auto start = std::chrono::steady_clock::now();
    Result result;
    result.metadata.moduleVersion = version;
    const std::string name = detail::input_name(input);
    // Works on the shared `result` and returns a copy, so fields set earlier stay in a failed
    // Result.
    auto failed = [&](Status status, std::string error) {
        result.status = status;
        result.error = std::move(error);
        result.elapsed = elapsed_since(start);
        return result;
    };
    // Zero makes no call, so a size set by an earlier conversion is not reset here.
    if (options.bufferKiB != 0) kq_host_set_buffer_kib(options.bufferKiB);
    try {
        detail::OpenedInput in = detail::open_input(input, name, options.maxBytes, options.hash);
        result.bytesIn = result.metadata.bytesIn = in.size;
        if (!options.force) {
            if (std::optional<std::string> type = detail::foreign_type(in.head)) {
                result.type = std::move(*type);
                // The digest is taken for a refused input too, so its Result still identifies the
                // bytes.
                result.metadata.sha256 = detail::input_digest(in);
                return failed(Status::NotTotalWord, name + ": not a TotalWord document (" + result.type + ")");
            }
        }
        result.metadata.codepageDetected = options.codepage == kCodepageAuto;
        result.metadata.codepage = result.metadata.codepageDetected
                                       ? detail::guess_codepage(std::string_view(in.head).substr(
                                           0, std::min(in.head.size(), kCodepageSampleBytes)))
                                       : options.codepage;
        // The table belongs to this Impl, so the pointer given to the sink stays valid for the
        // whole conversion.
        const detail::CodePage* cp = &codepage(result.metadata.codepage);
        detail::SinkSettings settings;
        settings.format = options.format;
        settings.codepage = cp;
        settings.standalone = options.standalone;
        // A page's title is UTF-8 even when the name it comes from is not.
        settings.title = kq::support::well_formed_utf8(options.title.empty() ? name : options.title);
        settings.commands = options.commands;
        settings.tables = options.tables;
        detail::ReadLimits limits;
        limits.maxChars = options.maxChars;
        // The time runs from the start of this call: with a timeout of 500 ms, an input that took
        // 100 ms to open leaves 400 ms for reading. Zero or less sets no deadline.
        if (options.timeout.count() > 0) limits.deadline = start + options.timeout;
        limits.progress = options.progress;
        // A binary format's output is counted in bytes.
        const bool binary = !format_info(options.format).utf8;
        auto written = [&out, binary] { return binary ? out.position() : out.chars(); };
        // Only the difference is reported: a writer that stood at 100 and ends at 350 gives 250.
        const uint64_t before = written();
        try {
            detail::convert(module, *in.file, name, out, settings, limits, result.metadata,
                            [&](Metadata& m) { m.sha256 = detail::input_digest(in); });
            // Checked after the last read, and inside this try block so that the count of what was
            // written is kept if it throws.
            detail::check_unchanged(in, name);
        } catch (...) {
            // Saves the partial count before the handlers outside build the failed Result.
            result.charsOut = written() - before;
            throw;
        }
        result.charsOut = written() - before;
    } catch (const detail::InputFailure& e) {
        return failed(e.status(), e.what());
    } catch (const detail::OutputError& e) {
        return failed(Status::OutputError, e.what());
    } catch (const detail::ProgressFailure& e) {
        return failed(Status::BadOptions, e.what());
    } catch (const std::system_error& e) {
        // The handlers run from specific to general: std::system_error also derives from
        // std::exception, and below that handler a failed read would be reported as an output
        // error.
        return failed(Status::InputError, e.what());
    } catch (const std::bad_alloc&) {
        return failed(Status::InputError, name + ": out of memory");
    } catch (const std::exception& e) {
        // What an output callback threw.
        return failed(Status::OutputError, e.what());
    } catch (...) {
        return failed(Status::OutputError, out.name() + ": the callback threw");
    }
    result.elapsed = elapsed_since(start);
    return result;
}

} // namespace kq::convert
