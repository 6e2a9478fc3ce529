// The kq::Sink the module calls: decodes the output calls once into the
// renderer's typed events, recognises command lines at each line start,
// counts the metadata (as the text format would show the document) and
// stops the reading at a break once a limit is reached.
//
// A line start is the first character after a break (or of the document).
// Leading spaces and a first dot are held until the line shows what it is;
// two dots make a command line, which the renderer either receives as
// usual (kept) or only as one on_command at its break (left out, and its
// break with it, unless the line made a page: then the page follows the
// on_command).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "format_sink.h"
#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/sink.h"

namespace kq::convert::detail {

struct PipelineSettings {
    const CodePage* codepage = nullptr;
    bool rendererKeepsCommands = false; // the renderer gets command lines as text
    bool textKeepsCommands = false;     // the metadata counts them as text
    uint64_t maxChars = 0;              // of the writer; 0: no limit
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Told the input's read position at breaks, once per kProgressStep.
    std::function<void(uint64_t)> progress;
    const kq::InputFile* input = nullptr;
};

// What the read loop drives: the module's sink with the conversion's own
// steps around the reads.
class DocumentSink : public kq::Sink {
public:
    virtual void start() {}
    virtual void read_ended(int32_t result) { (void)result; }
    // `metadata` has what the caller knows (bytes in, code page, text end,
    // module version); the sink adds its counts.
    virtual void finish(Metadata& metadata) { (void)metadata; }
    // Why the reading was stopped, if a limit did it.
    virtual std::optional<TextEnd> cut() const noexcept { return std::nullopt; }
};

class Pipeline : public DocumentSink {
public:
    void on_special_char(int32_t code) override;
    void on_tab_stop(const SoTabStop& stop) override { tabs_.push_back(stop); }
    bool on_break(int32_t kind, int32_t zero) override;
    void on_font_size(uint16_t size) override;
    void on_spacing(int32_t three, uint32_t value, int32_t zero1, int32_t zero2) override;
    void on_format(int32_t selector, int32_t a, int32_t b, int32_t c) override;

    void start() override { renderer_->start(); }
    // Ends a line left open and completes the renderer's output.
    void finish(Metadata& metadata) override;
    std::optional<TextEnd> cut() const noexcept override { return cut_; }

protected:
    Pipeline(Writer& out, const PipelineSettings& settings) : out_(out), settings_(settings) {}
    // Once the renderer is built.
    void attach(FormatSink& renderer) noexcept { renderer_ = &renderer; }

    enum class Line : uint8_t {
        Text,    // within a line of text
        Start,   // nothing of the line yet
        Spaces,  // leading spaces held
        Dot,     // leading spaces and one dot held
        Command, // a command line
    };

    // A character of a line of text, as the text format counts it.
    void count_char(uint16_t ch) noexcept {
        ++chars_;
        // Without a branch: a word begins where a non-space follows a space.
        const bool nonSpace = ch != ' ';
        words_ += uint64_t(nonSpace > inWord_);
        inWord_ = nonSpace;
    }
    // A character while the line is not (yet) text.
    void line_char(uint16_t ch);

    Line line_ = Line::Start;

private:
    void fill(Metadata& m) const;
    void hold(uint16_t ch);
    // The line is text: what was held goes to the renderer.
    void to_text();
    // Before any event other than a character: a line with held characters
    // is text.
    void settle() {
        if (line_ == Line::Spaces || line_ == Line::Dot) to_text();
    }
    void begin_command();
    void command_char(uint16_t ch);
    void end_command();
    // Classifies the command line held so far, counts it and hands it on.
    void tell_command();
    void text_line_opened() noexcept { textLineOpen_ = true; }
    bool limit_reached();
    void report_progress();

    FormatSink* renderer_ = nullptr;
    Writer& out_;
    const PipelineSettings settings_;
    std::string held_;     // document bytes of a line start, or of a command line
    CommandLine command_;
    bool commandPage_ = false; // the command line made a page
    int heldPages_ = 0;        // pages of a command line left out, until it is told
    std::vector<SoTabStop> tabs_;
    std::optional<TextEnd> cut_;

    // The text format's view of the document.
    uint64_t progressAt_ = kProgressStep; // the next position to report
    // chars_ and words_ apart: two counters side by side are added as one
    // vector, a longer chain from character to character.
    uint64_t chars_ = 0;
    bool inWord_ = false;
    uint64_t words_ = 0, lines_ = 0, paragraphs_ = 0, pages_ = 1, layouts_ = 0;
    bool textLineOpen_ = false; // something written since the last line end
    bool lineHasText_ = false;  // characters other than a form feed on it
    CommandCounts commands_;
    std::set<int32_t> layoutNumbers_{1}; // the layout in force at the open is 1
};

// The pipeline for one final renderer class R, whose on_char the module's
// character routine reaches without an indirect call.
template <typename R>
class RendererPipeline final : public Pipeline {
public:
    template <typename... Args>
    RendererPipeline(Writer& out, const PipelineSettings& settings, Args&&... args)
        : Pipeline(out, settings), renderer_(out, std::forward<Args>(args)...) {
        attach(renderer_);
    }

    void on_char(uint16_t ch) override {
        if (line_ != Line::Text) [[unlikely]]
            return line_char(ch);
        count_char(ch);
        renderer_.R::on_char(ch);
    }
    SoPutCharFn put_char_routine() const noexcept override {
        return &kq::direct_put_char<RendererPipeline>;
    }

private:
    R renderer_;
};

} // namespace kq::convert::detail
