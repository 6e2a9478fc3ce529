/*
 * Turns loose keyword values into one Options value, checking each before it is stored and
 * throwing at the first bad one. An optional argument that is absent leaves the default of Options
 * in place.
 */
#include "options.h"

#include <chrono>
#include <cmath>

namespace py = pybind11;

namespace kq_py {

namespace {

// `what` names the argument in the message, as the output format and the jsonl content share this
// lookup.
kq::convert::Format format_named(const std::string& name, const char* what) {
    auto format = kq::convert::parse_format(name);
    if (!format) throw py::value_error(std::string("unknown ") + what + " '" + name + "'");
    return *format;
}

} // namespace

kq::convert::Options make_options(const OptionArgs& args) {
    kq::convert::Options options;
    options.format = format_named(args.format, "format");
    // The blocks format is what kq_tw.blocks() streams, not a whole output.
    if (options.format == kq::convert::Format::Blocks) throw py::value_error("unknown format 'blocks' (see kq_tw.blocks)");
    if (!kq::convert::is_known_codepage(args.codepage))
        throw py::value_error("unknown codepage " + std::to_string(args.codepage) + " (437, 850 or 1252)");
    options.codepage = args.codepage;
    options.standalone = args.standalone;
    options.title = args.title;
    if (args.commands == "drop") options.commands = kq::convert::Commands::Drop;
    else if (args.commands == "keep") options.commands = kq::convert::Commands::Keep;
    else throw py::value_error("commands must be 'drop' or 'keep', not '" + args.commands + "'");
    options.tables = args.tables;
    options.jsonlContent = format_named(args.content, "content format");
    // A name can pass the lookup above and still be refused here, as content takes only two of the
    // known formats.
    if (options.jsonlContent != kq::convert::Format::Text && options.jsonlContent != kq::convert::Format::Markdown)
        throw py::value_error("content must be 'text' or 'markdown', not '" + args.content + "'");
    if (args.maxBytes) {
        // Zero is an error, not a way to say "no limit"; None is for that default.
        if (*args.maxBytes == 0 || *args.maxBytes > kq::convert::kFormatMaxBytes)
            throw py::value_error("max_bytes must be from 1 to 4 GiB");
        options.maxBytes = *args.maxBytes;
    }
    if (args.maxChars) {
        if (*args.maxChars == 0) throw py::value_error("max_chars must be at least 1");
        options.maxChars = *args.maxChars;
    }
    if (args.timeoutSeconds) {
        const double seconds = *args.timeoutSeconds;
        // The finite test is needed for NaN, which makes both comparisons false. The upper bound
        // keeps the product below at 1e12 or less, well within a long long.
        if (!std::isfinite(seconds) || seconds <= 0 || seconds > 1e9)
            throw py::value_error("timeout must be a positive number of seconds");
        // A timeout shorter than a millisecond still limits.
        const auto ms = std::max<long long>(1, std::llround(seconds * 1000));
        // 2.5 seconds gives 2500 ms; 0.0004 seconds rounds to 0 and is raised to 1.
        options.timeout = std::chrono::milliseconds(ms);
    }
    return options;
}

} // namespace kq_py
