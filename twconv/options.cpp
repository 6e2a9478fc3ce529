/*
 * Turns the command line into a checked Options or an exit code. CLI11 stores plain flags and
 * lists straight into Options, and values that need checks of their own into RawValues.
 * check_values, check_limits and check_path then carry those over, and consistent judges the
 * combinations last, since it reads the fields the others filled. The first check that fails
 * prints its message through usage_error, whose false stops the chain and ends in kExitUsage.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "exit_codes.h"
#include "messages.h"
#include "option_texts.h"

namespace twconv {

namespace {

// The raw literal is broken in the middle of "(DIR/NAME...)" to insert the extensions from the
// library's table; the second literal therefore starts with the closing parenthesis of the text.
// The newline that opens the first literal leaves a blank line after the formats section.
std::string footer() {
    return formats_help() + R"(
Output is UTF-8; document bytes 0x80-0xFF are read in the --codepage (auto:
437, 850 or 1252 guessed for each document from its first 64 KiB).
An input that is another type of file (an image, PDF, an archive, an
executable, ...) is refused as not a TotalWord document unless --force.
Several inputs go to the output one after another in input order, or with
--output-dir each to its own file (DIR/NAME)" + output_extensions() + R"(),
written through a temporary file and renamed; an input is never overwritten.
An input that is a zip, tar, tar.gz, tar.bz2 or tar.xz archive (by its bytes)
has each regular member converted as ARCHIVE!/MEMBER (DIR/ARCHIVE/MEMBER with
--output-dir); -r walks folders given as FILE.
SIZE is a number of bytes with an optional K, M or G (1024, 1024^2, 1024^3).

Exit codes:
  0  every output was written
  1  an input could not be read (missing, unreadable, a directory, over a
     limit, 4 GiB or more, not a TotalWord document)
  2  usage error: bad options or arguments; nothing was converted
  3  an output could not be written (also a closed pipe on standard output)
  4  the filter module could not be loaded
When several happen, the highest code is returned.)";
}

// How the library's option rules name twconv's options.
constexpr kq::convert::OptionSpelling kSpelling{"-t ", "--codepage", "--max-bytes", "--standalone", "--content",
                                               "--no-tables"};

// Returns false in every case, so that a check can report and fail in one return statement.
bool usage_error(const std::string& message) {
    std::fprintf(stderr, "twconv: %s\nTry 'twconv --help' for more information.\n",
                 message.c_str());
    return false;
}

std::string quoted(const std::string& value) { return "'" + shown(value) + "'"; }

// The option values as given, checked after CLI11 has split the line.
struct RawValues {
    // These defaults pass through the same checks as given values, so each must be a spelling that
    // check_values accepts.
    std::string format = "text", codepage = "auto", commands = "drop", content = "text";
    std::string jobs = "0";
    // Given, even empty: checked.
    std::optional<std::string> maxBytes, maxChars, timeout, maxMembers, maxArchiveBytes;
    // The first two are filled in after parsing, because the value alone cannot tell an explicit
    // "-t text" from the default.
    bool formatGiven = false, contentGiven = false, noTables = false;
    std::optional<std::string> output, outputDir, filesFrom, modulePath;
};

// A format the library knows but does not offer is refused with the same message as an unknown
// name.
bool check_format(const RawValues& raw, Options& o) {
    const std::optional<Format> f = kq::convert::parse_format(raw.format);
    if (!f || !kq::convert::format_info(*f).offered)
        return usage_error("-t/--format must be " + format_alternatives() + ", not " + quoted(raw.format));
    o.convert.format = *f;
    return true;
}

// A code page as the library knows it, written as its number is, or auto.
std::optional<int> known_codepage(const std::string& text) {
    if (text == "auto") return kq::convert::kCodepageAuto;
    const std::optional<uint64_t> n = parse_count(text);
    // Comparing with to_string admits only the plain spelling: "0437" is refused even if it parses
    // as 437, since 437 is written back as "437". The INT32_MAX test has to come before the cast
    // to int.
    if (!n || *n > INT32_MAX || std::to_string(*n) != text || !kq::convert::is_known_codepage(int(*n)))
        return std::nullopt;
    return int(*n);
}

// A format that may be a jsonl record's content, by its name or alias.
std::optional<Format> content_format(const std::string& text) {
    const std::optional<Format> f = kq::convert::parse_format(text);
    if (!f || !kq::convert::format_info(*f).offered || !kq::convert::format_info(*f).jsonlContent)
        return std::nullopt;
    return f;
}

// Writes each value into `o` as soon as it passes, so after a false result `o` is only partly
// filled and must not be used.
bool check_values(const RawValues& raw, Options& o) {
    if (!check_format(raw, o)) return false;
    if (const std::optional<int> page = known_codepage(raw.codepage))
        o.convert.codepage = *page;
    else
        return usage_error("--codepage must be " + codepage_alternatives() + ", not " + quoted(raw.codepage));
    if (raw.commands == "drop" || raw.commands == "keep")
        o.convert.commands = raw.commands == "drop" ? kq::convert::Commands::Drop
                                                    : kq::convert::Commands::Keep;
    else
        return usage_error("--commands must be drop or keep, not " + quoted(raw.commands));
    if (const std::optional<Format> content = content_format(raw.content))
        o.convert.jsonlContent = *content;
    else
        return usage_error("--content must be " + content_alternatives() + ", not " + quoted(raw.content));
    // The option is a negative and the library's setting a positive, hence the inversion.
    o.convert.tables = !raw.noTables;

    std::optional<uint64_t> jobs = parse_count(raw.jobs);
    // 0 is accepted and is also the default; 4097 is the first number refused. The bound also
    // keeps the cast to unsigned from losing anything.
    if (!jobs || *jobs > 4096)
        return usage_error("-j/--jobs must be a whole number from 0 to 4096, not " + quoted(raw.jobs));
    o.jobs = unsigned(*jobs);
    return true;
}

// A limit that was not given leaves the field of `o` as it was constructed, so the defaults stay
// with Options. A given one must parse and be above 0, so 0 cannot be used to mean "no limit".
bool check_limits(const RawValues& raw, Options& o) {
    if (raw.maxBytes) {
        std::optional<uint64_t> n = parse_size(*raw.maxBytes);
        // The upper bound comes from the library, while the message spells it as 4G; a change of
        // the constant needs a change of the text.
        if (!n || *n == 0 || *n > kq::convert::kFormatMaxBytes)
            return usage_error("--max-bytes must be a size from 1 to 4G (e.g. 100M), not "
                               + quoted(*raw.maxBytes));
        o.convert.maxBytes = *n;
    }
    if (raw.maxChars) {
        std::optional<uint64_t> n = parse_count(*raw.maxChars);
        if (!n || *n == 0)
            return usage_error("--max-chars must be a whole number above 0, not " + quoted(*raw.maxChars));
        o.convert.maxChars = *n;
    }
    if (raw.timeout) {
        std::optional<std::chrono::milliseconds> t = parse_seconds(*raw.timeout);
        // The test is on whole milliseconds, so a value that parse_seconds turns into 0 ms is
        // refused as well.
        if (!t || t->count() <= 0)
            return usage_error("--timeout must be a number of seconds above 0 (e.g. 2.5), not "
                               + quoted(*raw.timeout));
        o.convert.timeout = *t;
    }
    if (raw.maxMembers) {
        std::optional<uint64_t> n = parse_count(*raw.maxMembers);
        if (!n || *n == 0)
            return usage_error("--max-members must be a whole number above 0, not " + quoted(*raw.maxMembers));
        o.expand.limits.members = *n;
    }
    if (raw.maxArchiveBytes) {
        std::optional<uint64_t> n = parse_size(*raw.maxArchiveBytes);
        if (!n || *n == 0)
            return usage_error("--max-archive-bytes must be a size above 0 (e.g. 10G), not "
                               + quoted(*raw.maxArchiveBytes));
        o.expand.limits.totalBytes = *n;
    }
    return true;
}

// A path option may not be empty: "" never means standard output.
bool check_path(const std::optional<std::string>& value, const char* option, std::string& into) {
    // An option that was not given leaves `into` untouched. As an empty value is refused, an empty
    // string in Options reliably means "not given", and consistent depends on that.
    if (!value) return true;
    if (value->empty()) return usage_error(std::string(option) + " needs a path, not ''");
    into = *value;
    return true;
}

// Checks the combinations that CLI11 cannot express; prints the first problem.
bool consistent(const RawValues& raw, const Options& o) {
    const Format f = o.convert.format;
    if (o.inputs.empty() && o.filesFrom.empty())
        return usage_error("no input: give FILE..., - for standard input, or --files-from");
    // The comparison adds 1 when the list itself comes from standard input: "- -" counts 2, and so
    // does "- --files-from -"; both are refused, while a single "-" passes.
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") + (o.filesFrom == "-") > 1)
        return usage_error("standard input can be read only once");
    if (std::find(o.inputs.begin(), o.inputs.end(), "") != o.inputs.end())
        return usage_error("an input path is empty");
    // The library's rules (standalone, content, tables), in its order. A
    // --content given outside jsonl is refused even when it names the
    // default content: it is checked as a content other than the default.
    kq::convert::Options checked = o.convert;
    if (raw.contentGiven && f != Format::Jsonl && checked.jsonlContent == kq::convert::Options{}.jsonlContent)
        checked.jsonlContent = Format::Markdown;
    if (const auto problem = kq::convert::check_options(checked, kSpelling))
        return usage_error(problem->message);
    // Tests whether -t was given and not its value, so "--metadata -t text" is refused although
    // text is the default.
    if (o.metadataOnly && raw.formatGiven)
        return usage_error("--metadata writes the metadata alone as JSON: give no -t");
    if (o.nulSeparated && o.filesFrom.empty())
        return usage_error("-0 applies to --files-from only");
    if (o.skipExisting && o.outputDir.empty()) return usage_error("--skip-existing applies to --output-dir only");
    if ((!o.expand.include.empty() || !o.expand.exclude.empty()) && !o.expand.recurse)
        return usage_error("--include and --exclude apply to -r only");
    // With jsonl the two outputs have different jobs: contents go to files under the folder and
    // records to -o. With --metadata there is no such split, so the pair is refused there even for
    // jsonl.
    if (!o.outputDir.empty() && !o.output.empty() && (f != Format::Jsonl || o.metadataOnly))
        return usage_error("-o and --output-dir together need -t jsonl (the records go to -o)");
    const kq::convert::FormatInfo& written = kq::convert::format_info(f);
    // One whole document (a JSON value, a page, a package) cannot hold
    // several: one after another they would be neither. A list may name several.
    const bool whole = f == Format::Json || !written.utf8 || (f == Format::Html && o.convert.standalone);
    // "-t json a b" is refused and "-t json a" passes. A --files-from list is refused whatever its
    // length, because it has not been read at this point. With --output-dir each document has a
    // file of its own, so the rule does not apply.
    if (whole && !o.metadataOnly && o.outputDir.empty() && (o.inputs.size() > 1 || !o.filesFrom.empty()))
        return usage_error(std::string("-t ") + written.name + (f == Format::Html ? " -s" : "")
                           + " writes one whole document per input: for several give --output-dir DIR"
                           + (f == Format::Json ? " (or -t jsonl, one record a line)" : ""));
    // A package's bytes would only garble a terminal.
    if (!written.utf8 && !o.metadataOnly && o.output.empty() && o.outputDir.empty() && ::isatty(STDOUT_FILENO) == 1)
        return usage_error(std::string("-t ") + written.name +
                           " writes a binary file: give -o FILE or --output-dir DIR, or redirect standard output");
    return true;
}

// CLI11 takes "--name=" as "--name" and the next argument as its value: an
// empty value is passed on as an empty argument instead.
std::vector<std::string> split_empty_values(int argc, char** argv) {
    // "--output=" becomes "--output" and "", so check_path gets to see the empty value and refuse
    // it; otherwise the argument that follows would be taken as the path.
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // After "--" everything is a file name, so a file called "--x=" is passed on unchanged.
        if (a == "--") options = false;
        // The first "=" must also be the last character: "--include=a=" has a value and stays
        // whole. The size test leaves "--=" alone, which has no option name.
        if (options && a.size() > 3 && a.compare(0, 2, "--") == 0 && a.back() == '='
            && a.find('=') == a.size() - 1) {
            a.pop_back();
            args.push_back(a);
            args.emplace_back();
            continue;
        }
        args.push_back(std::move(a));
    }
    std::reverse(args.begin(), args.end()); // CLI11 takes them last first
    return args;
}

// KQ_BUFFER_KIB: the module's read buffer in KiB. A malformed value is
// ignored with a warning; a larger one than pays is capped.
uint32_t buffer_kib_from_environment() {
    const char* text = std::getenv("KQ_BUFFER_KIB");
    // 0 stands for "not set": main then leaves the host's buffer size alone. An empty variable
    // counts as unset and gives no warning.
    if (text == nullptr || *text == '\0') return 0;
    std::optional<uint64_t> kib = parse_count(text);
    if (!kib || *kib == 0) {
        std::fprintf(stderr, "twconv: warning: KQ_BUFFER_KIB must be a whole number of KiB above 0, "
                             "not %s; using the module's default\n",
                     quoted(text).c_str());
        return 0;
    }
    // The cap is applied in 64 bits, before the narrowing; the other way round a huge value could
    // wrap to a small one.
    return uint32_t(std::min<uint64_t>(*kib, kMaxBufferKiB));
}

// Help or version on standard output; a write that fails is exit 3.
int printed(const CLI::App& app, const CLI::Error& e) {
    // app.exit prints the text and returns CLI11's code for it. The output may still sit in the
    // stream's buffer, so without the flush a full disk or closed descriptor would go unnoticed
    // here.
    const int code = app.exit(e);
    std::cout.flush();
    if (!std::cout) {
        std::fprintf(stderr, "twconv: standard output: cannot write: %s\n", std::strerror(errno));
        return kExitOutput;
    }
    return code;
}

} // namespace

const char* output_extension(const Options& options) {
    // Comes first because --metadata writes JSON whatever the format field holds.
    if (options.metadataOnly) return kq::convert::format_info(Format::Json).extension;
    const kq::convert::FormatInfo& f = kq::convert::format_info(options.convert.format);
    // A jsonl record's content, written to its own file, is in its content's format.
    return f.extension != nullptr ? f.extension : kq::convert::format_info(options.convert.jsonlContent).extension;
}

// CLI11 keeps references to `o` and `raw`, so both are declared before `app` and stay in place
// until parsing is over. A result without options means the program should end at once with the
// exit code: help and version as well as usage errors.
ParseResult parse_options(int argc, char** argv) {
    Options o;
    RawValues raw;
    CLI::App app{"Converts TotalWord documents to text, HTML, JSON, Markdown, word-processor\n"
                 "documents (DOCX, ODT) or a raw trace of the filter module's output calls.",
                 "twconv"};
    app.footer(footer());
    app.set_version_flag("--version", "twconv " TWCONV_VERSION);
    app.get_formatter()->column_width(24);

    app.add_option("FILE", o.inputs, "Documents to convert; - is standard input")->type_name("");
    app.add_option("-t,--format", raw.format, "Output format: " + format_choices())
        ->option_text("FORMAT");
    app.add_option("-o,--output", raw.output, "Write to FILE instead of standard output (-: standard output)")
        ->option_text("FILE");
    app.add_flag("-s,--standalone", o.convert.standalone, "With -t html: a whole page with a style sheet");
    app.add_option("--codepage", raw.codepage, "Code page of bytes 0x80-0xFF: " + codepage_choices())
        ->option_text("N|auto");
    app.add_flag("--force", o.convert.force, "Convert inputs that are another type of file too");
    // A bound flag could only set the field to true; the callback lets this negative option clear
    // it.
    app.add_flag("--no-hash", [&o](std::int64_t) { o.convert.hash = false; },
                 "No SHA-256 of the inputs in the metadata and records");
    app.add_option("--commands", raw.commands,
                   "Command lines (..PAGE, ..HEAD1, ...) in text, html, markdown, docx, odt: drop (default) or keep")
        ->option_text("drop|keep");
    app.add_flag("--no-tables", raw.noTables, "With -t html or markdown: tab-stop tables stay paragraphs");
    app.add_option("--content", raw.content, "With -t jsonl: the content as " + content_alternatives(true))
        ->option_text("FORMAT");
    app.add_flag("--metadata", o.metadataOnly, "Write only the metadata of each input, one JSON object");
    app.add_option("--max-bytes", raw.maxBytes, "Refuse inputs over SIZE bytes (default and at most 4G)")
        ->option_text("SIZE");
    app.add_option("--max-chars", raw.maxChars, "Stop the output at the first break past N characters")
        ->option_text("N");
    app.add_option("--timeout", raw.timeout, "Stop a conversion at the first break past SECONDS")
        ->option_text("SECONDS");
    app.add_option("--files-from", raw.filesFrom, "Read input paths from FILE (- for standard input), one a line")
        ->option_text("FILE");
    app.add_flag("-0,--null", o.nulSeparated, "With --files-from: paths end with NUL, not newline");
    app.add_option("-j,--jobs", raw.jobs, "Worker threads (default: the number of cores)")
        ->option_text("N");
    app.add_option("--output-dir", raw.outputDir, "Write each output to its own file under DIR")
        ->option_text("DIR");
    app.add_flag("--fail-fast", o.failFast, "Stop at the first input that fails");
    app.add_flag("-r,--recursive", o.expand.recurse, "Convert the files and archives in each FILE that is a folder");
    // An option bound to a vector would otherwise go on taking arguments: in "--include '*.doc'
    // folder" the folder would become a second pattern. Several patterns are given by repeating
    // the option; --exclude works the same way.
    app.add_option("--include", o.expand.include, "With -r: only files whose path below the folder matches GLOB")
        ->option_text("GLOB")
        ->allow_extra_args(false);
    app.add_option("--exclude", o.expand.exclude, "With -r: leave out files whose path below the folder matches GLOB")
        ->option_text("GLOB")
        ->allow_extra_args(false);
    app.add_flag("--skip-existing", o.skipExisting,
                 "With --output-dir: skip an input whose output is present and not older");
    app.add_option("--max-members", raw.maxMembers, "Read at most N members of an archive (default 100000)")
        ->option_text("N");
    app.add_option("--max-archive-bytes", raw.maxArchiveBytes,
                   "Expand at most SIZE bytes out of one archive (default: 0.9 x TMPDIR's free space)")
        ->option_text("SIZE");
    app.add_flag("-q,--quiet", o.quiet, "No summary and no progress bar");
    app.add_option("--module", raw.modulePath, "Filter module to load (default: libkq_tw.so beside libkq_host.so)")
        ->option_text("PATH");

    // CLI11 reports help and version as exceptions derived from ParseError, so their handlers must
    // stand before the general one, or --help would be reported as a usage error.
    try {
        std::vector<std::string> args = split_empty_values(argc, argv);
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        return {std::nullopt, printed(app, e)};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, printed(app, e)};
    } catch (const CLI::ParseError& e) {
        // The message can quote arguments from the command line, so control characters in it are
        // escaped before printing.
        usage_error(shown(e.what()));
        return {std::nullopt, kExitUsage};
    }
    // The counts are known only once parsing is done, and consistent needs both.
    raw.formatGiven = app.count("--format") > 0;
    raw.contentGiven = app.count("--content") > 0;
    if (!check_values(raw, o) || !check_limits(raw, o)) return {std::nullopt, kExitUsage};
    // "-o -" is turned into "not given" before the path check, so later rules, such as the
    // terminal test for binary formats, treat it as standard output. An empty -o stays and is
    // refused by check_path.
    if (raw.output && *raw.output == "-") raw.output.reset();
    if (!check_path(raw.output, "-o/--output", o.output)
        || !check_path(raw.outputDir, "--output-dir", o.outputDir)
        || !check_path(raw.filesFrom, "--files-from", o.filesFrom)
        || !check_path(raw.modulePath, "--module", o.modulePath))
        return {std::nullopt, kExitUsage};
    // Has to follow the path checks, because it reads the output, folder and list paths they store
    // in `o`.
    if (!consistent(raw, o)) return {std::nullopt, kExitUsage};
    o.expand.archives = true;
    // Read after all checks, so a warning about the variable is not mixed with a usage error.
    o.convert.bufferKiB = buffer_kib_from_environment();
    return {std::move(o), kExitOk};
}

} // namespace twconv
