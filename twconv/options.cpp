#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <map>

#include "exit_codes.h"

namespace twconv {

namespace {

constexpr const char* kFooter = R"(Formats (-t):
  text   paragraphs and breaks as lines, tabs as tab characters, a page as a
         form feed
  html   paragraphs with alignment, indents, line spacing and type size as
         CSS, character attributes as spans with classes tw-bold (code 2),
         tw-italic (4), tw-underline (8), tw-sup (10), tw-sub (11),
         tw-strike (12); -s writes a whole page with a style sheet
  json   a document model: layouts applied, paragraphs with runs of text and
         their attributes, tab stops, page breaks
  jsonl  one JSON record per input, in input order: path, status, error,
         bytes_in, chars_out, ms, and content (the text) or output_path
  raw    one line per output call of the module with its arguments, and one
         per read with its result

Output is UTF-8; document bytes 0x80-0xFF are read in the --codepage.
Several inputs go to the output one after another in input order, or with
--output-dir each to its own file (DIR/NAME.txt, .html, .json, .raw),
written through a temporary file and renamed; an input is never overwritten.

Exit codes:
  0  every output was written
  1  an input could not be read (missing, unreadable, a directory)
  2  usage error: bad options or arguments; nothing was converted
  3  an output could not be written
  4  the filter module could not be loaded
When several happen, the highest code is returned.)";

bool usage_error(const std::string& message) {
    std::fprintf(stderr, "twconv: %s\nTry 'twconv --help' for more information.\n",
                 message.c_str());
    return false;
}

// Checks the combinations that CLI11 cannot express; prints the first problem.
bool consistent(const Options& o) {
    if (o.inputs.empty() && o.filesFrom.empty())
        return usage_error("no input: give FILE..., - for standard input, or --files-from");
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") + (o.filesFrom == "-") > 1)
        return usage_error("standard input can be read only once");
    if (o.standalone && o.format != Format::Html)
        return usage_error("--standalone applies to -t html only");
    if (o.nulSeparated && o.filesFrom.empty())
        return usage_error("-0 applies to --files-from only");
    if (!o.outputDir.empty() && !o.output.empty() && o.format != Format::Jsonl)
        return usage_error("-o and --output-dir together need -t jsonl (the records go to -o)");
    return true;
}

} // namespace

const char* output_extension(Format format) {
    switch (format) {
    case Format::Html: return ".html";
    case Format::Json: return ".json";
    case Format::Raw: return ".raw";
    case Format::Text:
    case Format::Jsonl: break;
    }
    return ".txt";
}

ParseResult parse_options(int argc, char** argv) {
    Options o;
    CLI::App app{"Converts TotalWord documents to text, HTML, JSON or a raw trace of the\n"
                 "filter module's output calls.",
                 "twconv"};
    app.footer(kFooter);
    app.set_version_flag("--version", "twconv " TWCONV_VERSION);
    app.get_formatter()->column_width(24);

    const std::map<std::string, Format> formats{{"text", Format::Text},
                                                {"html", Format::Html},
                                                {"json", Format::Json},
                                                {"jsonl", Format::Jsonl},
                                                {"raw", Format::Raw}};
    app.add_option("FILE", o.inputs, "Documents to convert; - is standard input")->type_name("");
    app.add_option("-t,--format", o.format, "Output format: text (default), html, json, jsonl, raw")
        ->transform(CLI::CheckedTransformer(formats))
        ->option_text("FORMAT");
    app.add_option("-o,--output", o.output, "Write to FILE instead of standard output")
        ->option_text("FILE");
    app.add_flag("-s,--standalone", o.standalone, "With -t html: a whole page with a style sheet");
    app.add_option("--codepage", o.codepage, "Code page of bytes 0x80-0xFF: 437 (default), 850, 1252")
        ->check(CLI::IsMember({437, 850, 1252}))
        ->option_text("N");
    app.add_option("--files-from", o.filesFrom, "Read input paths from FILE (- for standard input), one a line")
        ->option_text("FILE");
    app.add_flag("-0,--null", o.nulSeparated, "With --files-from: paths end with NUL, not newline");
    app.add_option("-j,--jobs", o.jobs, "Worker threads (default: the number of cores)")
        ->check(CLI::Range(0u, 4096u))
        ->option_text("N");
    app.add_option("--output-dir", o.outputDir, "Write each output to its own file under DIR")
        ->option_text("DIR");
    app.add_flag("--fail-fast", o.failFast, "Stop at the first input that fails");
    app.add_flag("-q,--quiet", o.quiet, "No summary and no progress bar");
    app.add_option("--module", o.modulePath, "Filter module to load (default: libkq_tw.so beside libkq_host.so)")
        ->option_text("PATH");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::CallForVersion& e) {
        return {std::nullopt, app.exit(e)};
    } catch (const CLI::ParseError& e) {
        usage_error(e.what());
        return {std::nullopt, kExitUsage};
    }
    if (o.output == "-") o.output.clear();
    if (!consistent(o)) return {std::nullopt, kExitUsage};
    return {std::move(o), kExitOk};
}

} // namespace twconv
