/*
 * Turns the keyword arguments of a Python call into the library's options. codepage_argument first
 * reduces the Python object to an int, which the caller stores in OptionArgs; make_options then
 * copies and checks the fields in turn and passes the whole set to the library's own check. The
 * first problem found raises ValueError, so no partly checked options are returned.
 */
#include "options.h"

#include <chrono>
#include <cmath>

namespace py = pybind11;

namespace kq_py {

namespace {

// How the library's option rules name the keyword arguments.
constexpr kq::convert::OptionSpelling kSpelling{"format=", "codepage", "max_bytes", "standalone", "content",
                                               "tables=False"};

// `what` only words the message, since two different arguments are parsed here.
kq::convert::Format format_named(const std::string& name, const char* what) {
    auto format = kq::convert::parse_format(name);
    if (!format) throw py::value_error(std::string("unknown ") + what + " '" + name + "'");
    return *format;
}

} // namespace

int codepage_argument(const py::object& codepage) {
    if (py::isinstance<py::str>(codepage)) {
        // The match is exact: "AUTO" and the string "437" both raise, while the int 437 goes on to
        // the checks below.
        if (codepage.cast<std::string>() == "auto") return kq::convert::kCodepageAuto;
        throw py::value_error("codepage must be 'auto' or a code page number, not '" + codepage.cast<std::string>() + "'");
    }
    // bool is an int to Python, but no code page.
    if (!py::isinstance<py::int_>(codepage) || py::isinstance<py::bool_>(codepage))
        throw py::value_error("codepage must be 'auto' or a code page number");
    const long long number = codepage.cast<long long>();
    // 0 is the library's auto, spelt out in Python; others are checked with the options.
    if (number <= 0 || number > INT32_MAX)
        throw py::value_error("codepage must be 'auto' or a code page number, not " + std::to_string(number));
    // The value is now from 1 to INT32_MAX, so narrowing loses nothing; 2147483648 was refused
    // above.
    return int(number);
}

kq::convert::Options make_options(const OptionArgs& args) {
    kq::convert::Options options;
    options.format = format_named(args.format, "format");
    // The blocks format is what kq_tw.blocks() streams, not a whole output.
    if (!kq::convert::format_info(options.format).offered)
        throw py::value_error("unknown format '" + args.format + "' (see kq_tw.blocks)");
    options.codepage = args.codepage;
    options.force = args.force;
    options.hash = args.hash;
    options.standalone = args.standalone;
    options.title = args.title;
    if (args.commands == "drop") options.commands = kq::convert::Commands::Drop;
    else if (args.commands == "keep") options.commands = kq::convert::Commands::Keep;
    else throw py::value_error("commands must be 'drop' or 'keep', not '" + args.commands + "'");
    options.tables = args.tables;
    // Parsed whatever the output format is, so a bad content name raises even for plain text.
    options.jsonlContent = format_named(args.content, "content format");
    if (args.maxBytes) {
        // Both ends of the range are allowed. Without the argument, maxBytes keeps the library's
        // default.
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
        // isfinite turns away NaN, which would pass both comparisons. The upper bound keeps the
        // product below at 1e12 at most, well within long long.
        if (!std::isfinite(seconds) || seconds <= 0 || seconds > 1e9)
            throw py::value_error("timeout must be a positive number of seconds");
        // A timeout shorter than a millisecond still limits.
        const auto ms = std::max<long long>(1, std::llround(seconds * 1000));
        // For example, 0.0004 s rounds to 0 ms and is raised to 1, and 1.2346 s becomes 1235 ms.
        options.timeout = std::chrono::milliseconds(ms);
    }
    // Comes last because it needs every field filled in; kSpelling makes its message use the
    // Python argument names.
    if (const auto problem = kq::convert::check_options(options, kSpelling)) throw py::value_error(problem->message);
    return options;
}

} // namespace kq_py
