// libkq_convert.so: one TotalWord document into one output format, through
// the filter module and the reference host library.
//
// A Converter loads the module once; after construction it is read-only and
// any number of threads may convert different documents on it at the same
// time. A conversion streams: its memory does not grow with the document.
#ifndef KQ_CONVERT_H
#define KQ_CONVERT_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kq/error.h"

namespace kq::convert {

// Output formats. Jsonl is one record for the document (path, status,
// content, metadata) on one line, as twconv writes them in batches. Blocks
// is the json format's blocks one a line, with no enclosing object and a
// last line {"type":"metadata",...}: for consumers that stream a document
// block by block. Docx and Odt are word-processor packages (zip files, not
// text: FormatInfo::utf8 is false).
enum class Format { Text, Html, Json, Jsonl, Markdown, Raw, Blocks, Docx, Odt };

// How text, html and markdown treat the format's command lines (lines
// beginning with two dots): left out, or kept as text. Json always carries
// them as command blocks; raw always shows every call.
enum class Commands { Drop, Keep };

// What the library knows of each output format, one row a format: the
// names it goes by, what its output files and responses are called, and
// which options apply to it. Every front end (twconv, twserve, the Python
// package) takes its formats, help texts and checks from this table.
struct FormatInfo {
    Format format;
    const char* name;        // as twconv -t, twserve's format= and Python spell it
    const char* alias;       // another name it is known by, or nullptr
    const char* summary;     // what it is, in one sentence, for help texts
    const char* extension;   // of an output file (twconv --output-dir); nullptr:
                             // jsonl's, the extension of its content's format
    const char* mediaType;   // as twserve serves it; nullptr: not served
    bool offered;            // given by name to users (twconv, Python); false: blocks,
                             // the stream kq_tw.blocks() reads
    bool utf8;               // UTF-8 text (served with its charset); false: binary
    // The options that apply: standalone (and title); Commands::Keep (json
    // keeps its command blocks, but its metadata counts the text as kept);
    // tables (Options::tables false; for jsonl, its content's column); and
    // whether it may be a jsonl record's content.
    bool standalone, commands, tables, jsonlContent;
};
// Every format, in the order of Format.
std::span<const FormatInfo> formats();
const FormatInfo& format_info(Format format);

// A format by its name or alias, exactly as spelt ("text", "html", "json",
// "jsonl", "markdown" or "md", "raw", "blocks", "docx", "odt"); nullopt for any other name.
std::optional<Format> parse_format(std::string_view name);
const char* format_name(Format format);

// The code pages the converter knows for the bytes 0x80 to 0xFF, the
// first (437) for a document that does not tell them apart.
std::span<const int> codepages();
bool is_known_codepage(int codepage);
// Options::codepage for a page guessed per document from its first
// kCodepageSampleBytes bytes (Metadata::codepageDetected).
inline constexpr int kCodepageAuto = 0;
inline constexpr std::size_t kCodepageSampleBytes = 64 * 1024;

// The format's positions are 32-bit: an input of this many bytes or more is
// refused (Status::FormatTooLarge), and a pipe or device is copied at most
// up to it.
inline constexpr uint64_t kFormatMaxBytes = uint64_t{1} << 32;

struct Options {
    Format format = Format::Text;
    int codepage = kCodepageAuto;     // 437, 850 or 1252, or guessed per document
    bool standalone = false;          // html: a whole page
    std::string title;                // of a standalone page; empty: the input's name
    Commands commands = Commands::Drop;
    bool tables = true;               // html and markdown: tab-stop tables as tables
    Format jsonlContent = Format::Text; // jsonl: the content as Text or Markdown
    // Limits. maxBytes: the most input bytes to take (a larger input fails
    // with Status::InputTooLarge; kFormatMaxBytes and more: the format's own
    // limit; 0 is refused). maxChars: the output stops at the first break once this many
    // characters are written (docx, odt: of the document part's XML), 0 for no limit. timeout: the conversion stops
    // at the first break past it, zero for none. A cut conversion succeeds,
    // its output ends as a whole one does, and its metadata says why it
    // ended.
    uint64_t maxBytes = kFormatMaxBytes;
    uint64_t maxChars = 0;
    std::chrono::milliseconds timeout{0};
    // Module read buffer in KiB (host option 112); 0: leave the setting as
    // it is. The reference host keeps one setting for the process: a value
    // here holds for every document opened afterwards, on any thread.
    uint32_t bufferKiB = 0;
    // Called on the converting thread with the input bytes read so far (the
    // furthest position the module has read the text to), at breaks, at most
    // once per kProgressStep bytes (not at all for a smaller input): for a
    // progress bar. Empty: not called. An exception it throws ends the
    // conversion with Status::BadOptions.
    std::function<void(uint64_t bytesRead)> progress;
    // An input whose first bytes show another type of file (an image, an
    // archive, an executable...) is refused with Status::NotTotalWord;
    // force converts it anyway.
    bool force = false;
    // The input's SHA-256 in the metadata and the record, taken as it is read.
    bool hash = true;
};

// The options a conversion may refuse, and how a front end writes each in
// its messages (twconv "--standalone" and "-t ", twserve "standalone" and
// "format="); `format` comes before a format's name.
enum class Option { Codepage, MaxBytes, Standalone, JsonlContent, Tables };
struct OptionSpelling {
    std::string_view format = "format=";
    std::string_view codepage = "codepage";
    std::string_view maxBytes = "max_bytes";
    std::string_view standalone = "standalone";
    std::string_view jsonlContent = "content";
    std::string_view noTables = "tables=false";
};
struct OptionProblem {
    Option option;
    std::string message; // one line naming the option: "standalone applies to format=html only"
};
// The first of these rules the options break, in this order; nullopt when
// they break none. A known code page; maxBytes at least 1;
// standalone only with a format it applies to (html); a jsonl content that
// may be one (text, markdown) and other than text only with jsonl; tables
// false only with a format they apply to (html, markdown, or jsonl with
// such a content). Converter::convert refuses options that break one with
// Status::BadOptions and this message.
std::optional<OptionProblem> check_options(const Options& options, const OptionSpelling& spelling = {});

inline constexpr uint64_t kProgressStep = uint64_t{1} << 20;

// Where a document comes from. A path is opened for reading ("-" is
// standard input); a descriptor is read, not closed; bytes are read in
// place and must outlive the conversion (a null pointer with a size is
// refused as Status::BadOptions). `name` is how messages, the jsonl
// record and a standalone page's title call the input (default: the path,
// "stdin" for "-", "fd N", "memory").
struct Input {
    static Input path(std::string path);
    static Input fd(int fd);
    static Input bytes(const void* data, std::size_t size);
    enum class Kind { Path, Fd, Bytes } kind = Kind::Path;
    std::string pathName;
    int descriptor = -1;
    const void* data = nullptr;
    std::size_t size = 0;
    std::string name;
};

// Where the output goes: a descriptor (written, not closed; a pipe or socket
// whose reader has gone is an output error, never a SIGPIPE), a string that
// receives it whole, or a callback given chunks in order (false stops the
// conversion as an output error). An empty callback or a null string is
// refused (Status::BadOptions).
struct Output {
    static Output fd(int fd, std::string name = {});
    static Output buffer(std::string& into);
    static Output callback(std::function<bool(std::string_view chunk)> chunk, std::string name = {});
    enum class Kind { Fd, Buffer, Callback } kind = Kind::Fd;
    int descriptor = -1;
    std::string* string = nullptr;
    std::function<bool(std::string_view)> chunk;
    std::string name;                 // how error messages call it
};

// How the text of a document ended.
enum class TextEnd { EndLine, EndOfInput, MaxChars, Timeout };
const char* text_end_name(TextEnd end); // "end-line", "end-of-input", "max-chars", "timeout"

struct CommandCounts {
    uint64_t layout = 0, page = 0, header = 0, footer = 0, threeDot = 0, other = 0;
};

struct Metadata {
    uint64_t bytesIn = 0;
    uint64_t chars = 0;               // Unicode characters of the text format
    uint64_t words = 0;
    uint64_t lines = 0;
    uint64_t paragraphs = 0;
    uint64_t pages = 0;
    uint64_t layoutsApplied = 0;
    std::vector<int32_t> layoutNumbers; // distinct layout numbers used, ascending
    CommandCounts commands;
    int codepage = 437;               // the page the bytes 0x80 to 0xFF were read in
    TextEnd textEnd = TextEnd::EndOfInput;
    std::string moduleVersion;
    bool codepageDetected = false;    // codepage was guessed (Options::codepage auto)
    std::string sha256;               // of the input, hex; empty with Options::hash false
};
// The metadata as one JSON object, as json, jsonl and --metadata write it.
std::string metadata_json(const Metadata& metadata);

enum class Status {
    Ok,
    InputError,     // missing, unreadable, a directory, a read error, a file whose size changed while read
    InputTooLarge,  // over Options::maxBytes
    FormatTooLarge, // 4 GiB or more: past the format's positions
    OutputError,    // the output could not be written
    BadOptions,     // the options break a rule of check_options
    NotTotalWord,   // another type of file (Options::force converts it)
};
// "ok", "input-error", "too-large", "format-limit", "output-error",
// "bad-options", "not-totalword"
const char* status_name(Status status);

struct Result {
    Status status = Status::Ok;
    std::string error;                // one line naming the input or output; empty when Ok
    uint64_t bytesIn = 0;
    // Unicode characters written, when the output failed those that reached
    // it (jsonl: of the content, 0 when the record was not written whole;
    // docx, odt: bytes).
    uint64_t charsOut = 0;
    std::chrono::milliseconds elapsed{0}; // the conversion's time
    std::string type;                 // NotTotalWord: the type found ("PNG image data, ...")
    Metadata metadata;
    bool ok() const noexcept { return status == Status::Ok; }
};

// The jsonl record of a conversion whose content is not in it, with its
// line feed: {"path","status","error","bytes_in","chars_out","ms","metadata"
// (null when it failed), then with outputPath (twconv --output-dir)
// "output_path" (null when it failed), without it "content":null (for a
// conversion that failed), then "type" (the type found of a refused input,
// else null) and "sha256" (null when not known)}. `path` is what the record
// calls the input. A record's "status" is "ok", "error", "too-large" (over
// maxBytes), "format-limit" (4 GiB or more) or "not-totalword". Format::Jsonl
// writes the same record with the content in it.
std::string jsonl_record(std::string_view path, const Result& result,
                         std::optional<std::string_view> outputPath = std::nullopt);

class Converter {
public:
    // Loads the module (default: libkq_tw.so beside libkq_host.so); throws
    // kq::ModuleError when it cannot be loaded.
    explicit Converter(const std::string& modulePath = {});
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Never throws for a bad input or output: the Result says what failed.
    Result convert(const Input& input, const Output& output, const Options& options) const;

    const std::string& module_version() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kq::convert

#endif
