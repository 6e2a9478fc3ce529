// What a renderer receives: the module's output calls decoded once into
// typed events (characters, breaks, attributes, alignment, indents, a
// layout's tab list, command lines), and what it writes to.
//
// The pipeline (pipeline.h) is the kq::Sink the module calls. It calls the
// renderer's on_char qualified, so a final renderer's character path is
// inlined; every other event is a virtual call. Command lines that the
// renderer leaves out reach it only as on_command, never as characters or
// their break.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codepage.h"
#include "host/output_routines.h"
#include "kq/convert.h"
#include "kq/sink.h"
#include "writer.h"

namespace kq::convert::detail {

enum class CommandKind { Layout, Page, Header, Footer, ThreeDot, Other };
// Each kind of command line, in the order of CommandKind: its name in a
// json command block, its name among the metadata's counts, and its count.
struct CommandKindRow {
    CommandKind kind;
    const char* name;       // "three-dot"
    const char* countName;  // "three_dot"
    uint64_t CommandCounts::*count;
};
std::span<const CommandKindRow> command_kinds();
const char* command_kind_name(CommandKind kind);

// A line that begins, after any leading spaces, with two dots.
struct CommandLine {
    CommandKind kind = CommandKind::Other;
    std::string text;              // UTF-8, as the module passed it on (at most 64 KiB)
    std::optional<int32_t> number; // layout, header and footer: the number written
    std::string placement;         // header and footer: the letters after the number
    int32_t align = 0;             // the alignment reported within the line, 0 if none
};

class FormatSink {
public:
    explicit FormatSink(Writer& out) : out_(out) {}
    virtual ~FormatSink() = default;
    FormatSink(const FormatSink&) = delete;
    FormatSink& operator=(const FormatSink&) = delete;

    // Before the first call of the document.
    virtual void start() {}
    // A document byte 0..255 (in the document's code page).
    virtual void on_char(uint16_t ch) = 0;
    // 1 tab, 3 (byte 0x16), 4 page, 6 (byte 0x00).
    virtual void on_special_char(int32_t code) { (void)code; }
    // 1 within the text, 2 at the end of the text or input.
    virtual void on_break(int32_t kind) { (void)kind; }
    virtual void on_attribute(int32_t code, bool on) { (void)code, (void)on; }
    // 1 left, 2 right, 3 centre, 4 justified.
    virtual void on_alignment(int32_t code) { (void)code; }
    // Twips; firstLine is relative to the left indent.
    virtual void on_indents(int32_t left, int32_t right, int32_t firstLine) {
        (void)left, (void)right, (void)firstLine;
    }
    // A layout was applied: its tab list, whole (valid during the call).
    virtual void on_tabs(const std::vector<SoTabStop>& tabs) { (void)tabs; }
    virtual void on_font_size(uint16_t size) { (void)size; }
    // Line spacing in twips.
    virtual void on_spacing(uint32_t value) { (void)value; }
    // A command line ended (at its break).
    virtual void on_command(const CommandLine& command) { (void)command; }
    // After the last read: completes the output, with the document's
    // metadata for the formats that carry it (the writer is flushed by the
    // caller).
    virtual void finish(const Metadata& metadata) { (void)metadata; }

protected:
    Writer& out_;
};

struct SinkSettings {
    Format format = Format::Text; // Jsonl: its content format
    const CodePage* codepage = nullptr;
    bool standalone = false;
    std::string title;            // of a standalone HTML page
    Commands commands = Commands::Drop;
    bool tables = true;           // html, markdown: tab-stop tables as tables
};

} // namespace kq::convert::detail
