// What html, json and markdown share: the formatting state a host keeps from
// the output calls, and the document cut into paragraphs, runs and page
// breaks.
//
// - A paragraph ends at each break (an empty one when nothing came since the
//   last), at a page and at the end. Its alignment, indents, spacing and tab
//   stops are those in force when it ends, so that a placement or an indent
//   reported inside it applies to it; its type size is the one in force at
//   its first character. The content of a paragraph is held until it ends,
//   up to 64 KiB; a longer one is written as it comes, or, for a renderer
//   whose opening shows the formatting, kept until it ends (in memory up to
//   1 MiB, beyond it in an unnamed temporary file) and written after its
//   opening then.
// - A run is text with one set of attributes and one type size.
// - A page break ends the paragraph, and the break that ends its line makes
//   no further paragraph.
// - Each layout's list of tab stops ends a layout application.
// - Tables (for a renderer that makes them): table_grouping.h says which
//   paragraphs are rows; each tab field (the text before the first tab,
//   then after each tab) is a cell.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format_sink.h"
#include "kq/cached_block.h"
#include "table_grouping.h"

namespace kq::support {
class SpillBuffer;
}

namespace kq::convert::detail {

// Character attributes by code, in the order they are written.
struct Attribute {
    int32_t code;
    const char* name;      // in json
    const char* cssClass;  // in html
};
inline constexpr Attribute kAttributes[] = {
    {SO_ATTR_BOLD, "bold", "tw-bold"},
    {SO_ATTR_ITALIC, "italic", "tw-italic"},
    {SO_ATTR_UNDERLINE, "underline", "tw-underline"},
    {SO_ATTR_SUPERSCRIPT, "superscript", "tw-sup"},
    {SO_ATTR_SUBSCRIPT, "subscript", "tw-sub"},
    {SO_ATTR_STRIKETHROUGH, "strikethrough", "tw-strike"},
};
using AttributeSet = unsigned; // bit i: kAttributes[i] is on
inline constexpr AttributeSet kAttributeSets = AttributeSet{1} << std::size(kAttributes);

// The attributes on in `set`, in order: each as `field` names it, within
// `quote`, `separator` between two.
inline std::string attribute_list(AttributeSet set, const char* Attribute::*field, std::string_view quote,
                                  std::string_view separator) {
    std::string list;
    for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
        if ((set & (AttributeSet{1} << i)) == 0) continue;
        if (!list.empty()) list += separator;
        list.append(quote).append(kAttributes[i].*field).append(quote);
    }
    return list;
}

struct Layout {
    int32_t alignment = SO_ALIGN_LEFT; // an SoAlignment
    int32_t left = 0;      // indents in twips
    int32_t right = 0;
    int32_t firstLine = 0; // relative to the left indent
    uint32_t spacing = 0;  // line spacing in twips; 0 until reported
    std::vector<SoTabStop> tabs;
};

const char* alignment_name(int32_t code); // "left", "right", "center", "justify"
const char* tab_kind_name(int32_t kind);  // "left", "right", "center", "decimal"

class ParagraphModel : public FormatSink {
public:
    // Out of line, where the kept content's type is known.
    ParagraphModel(Writer& out, const CodePage& cp);
    ~ParagraphModel() override;

    // Within a run (armed_), a character is one lookup and one copy into the
    // held line; anything else goes through content().
    void on_char(uint16_t ch) override {
        if (!armed_) [[unlikely]]
            return content(utf8(ch));
        const CodePage::Utf8& c = table_[CodePage::index(ch)];
        const std::size_t used = line_.used; // a local: the copy could alias it
        std::memcpy(line_.text.chars() + used, c.bytes, sizeof c.bytes);
        line_.used = used + c.size;
        if (used + c.size >= kHeldContent) [[unlikely]]
            start_streaming();
    }
    void on_special_char(int32_t code) override;
    void on_break(int32_t kind) override;
    void on_attribute(int32_t code, bool on) override;
    void on_alignment(int32_t code) override { layout_.alignment = code; }
    void on_indents(int32_t left, int32_t right, int32_t firstLine) override;
    void on_tabs(const std::vector<SoTabStop>& tabs) override;
    void on_font_size(uint16_t size) override;
    void on_spacing(uint32_t value) override { layout_.spacing = value; }
    void on_command(const CommandLine& command) override;
    void start() override;
    void finish(const Metadata& metadata) override;

protected:
    struct Paragraph {
        const Layout& layout;
        int layoutIndex; // of the last layout applied, -1 before any
        uint16_t size;   // type size at the first character, 0 if none reported
        bool empty;
    };
    struct Run {
        AttributeSet attributes;
        uint16_t size;
        bool sizeDiffers; // from the paragraph's
    };

    // A run's text in a held paragraph: up to `end`, from the last one's.
    struct HeldRun {
        Run run;
        std::size_t end;
    };

    // The renderer: each appends to `out`.
    virtual void begin_document(std::string& out) = 0;
    virtual void end_document(std::string& out, const Metadata& metadata) = 0;
    // A layout's tab list ended: the state then, with the type size in force.
    virtual void layout_applied(std::string& out, const Layout& layout, int index, uint16_t size) = 0;
    virtual void open_paragraph(std::string& out, const Paragraph& p) = 0;
    virtual void close_paragraph(std::string& out) = 0;
    virtual void open_run(std::string& out, const Run& run) = 0;
    virtual void close_run(std::string& out) = 0;
    // UTF-8 text of a run, to be escaped.
    virtual void text(std::string& out, std::string_view utf8) = 0;
    virtual void page_break(std::string& out) = 0;
    // A paragraph outside a table whose content was held, all at once: its
    // text and its runs over it, in order. true: the renderer wrote it;
    // false (by default): it comes as open_paragraph, the runs and
    // close_paragraph.
    virtual bool whole_paragraph(std::string& out, const Paragraph& p, std::string_view text,
                                 std::span<const HeldRun> runs) {
        (void)out, (void)p, (void)text, (void)runs;
        return false;
    }
    // A command line that the renderer left out of the text; by default it
    // shows nowhere.
    virtual void command_line(std::string& out, const CommandLine& command) { (void)out, (void)command; }

    // Tables, for a renderer whose tables() is true: open_table with the
    // first row's paragraph and the number of columns (the most tab fields of
    // the first two rows);
    // then for each row open_row, its runs with next_cell between its tab
    // fields (text never holds a tab in a row), close_row; then close_table.
    virtual bool tables() const { return false; }
    virtual void open_table(std::string& out, const Paragraph& first, std::size_t columns) {
        (void)out, (void)first, (void)columns;
    }
    virtual void open_row(std::string& out, const Paragraph& p) { (void)out, (void)p; }
    // A row all at once, as whole_paragraph: true, the renderer wrote it;
    // false (by default), it comes as open_row, runs, cells and close_row.
    virtual bool whole_row(std::string& out, const Paragraph& p, std::string_view text,
                           std::span<const HeldRun> runs) {
        (void)out, (void)p, (void)text, (void)runs;
        return false;
    }
    virtual void next_cell(std::string& out) { (void)out; }
    virtual void close_row(std::string& out) { (void)out; }
    virtual void close_table(std::string& out) { (void)out; }

    // The most of a paragraph's content held until it ends; a longer one
    // reaches the renderer as it comes.
    static constexpr std::size_t kHeldContent = 64 * 1024;

    // Whether open_paragraph shows the alignment, indents and spacing: then
    // a paragraph too long to be held is opened at its end, with the
    // formatting in force then, and its content kept until it ends.
    virtual bool opening_shows_formatting() const { return true; }

private:

    // A paragraph's content until it ends: its runs over one text.
    struct HeldLine {
        using Piece = HeldRun; // the last piece's end is `used`
        // Room for the held content and one more character's four bytes.
        kq::CachedBlock text = kq::CachedBlock::take(kHeldContent + 8);
        HeldLine() {
            if (!text) throw std::bad_alloc();
        }
        std::size_t used = 0;
        std::vector<Piece> pieces;
        std::size_t tabs = 0;
        uint16_t size = 0; // the paragraph's type size
        void clear() {
            used = 0;
            pieces.clear();
            tabs = 0;
        }
        // The pieces with the last one's end set.
        const std::vector<Piece>& ended() {
            if (!pieces.empty()) pieces.back().end = used;
            return pieces;
        }
    };

    std::string_view utf8(uint16_t ch) const noexcept {
        const CodePage::Utf8& c = table_[CodePage::index(ch)];
        return {c.bytes, c.size};
    }
    void content(std::string_view utf8, bool tab = false);
    void stream_content(std::string_view utf8);
    void start_streaming();
    // What a long paragraph's content made so far goes to the output, or to
    // what is kept of it until it ends.
    void emit_streamed();
    void end_paragraph();
    void write_header();
    // Runs as renderer calls; in a row, a cell per tab field. closeLast
    // false leaves the last run open.
    void write_runs(std::string& out, HeldLine& line, bool cells, bool closeLast = true);
    void write_paragraph(HeldLine& line, const Layout& layout, int layoutIndex);
    void write_row(HeldLine& line, const Layout& layout, int layoutIndex);
    // Writes the held first row as a paragraph and closes an open table.
    void settle();
    // Carries out TableGrouping's actions.
    void perform(unsigned actions);
    void emit(std::string& block);

    const CodePage::Table table_; // a copy: one load less per character
    bool armed_ = false;          // a character goes straight into the open run
    Layout layout_;
    int layoutIndex_ = -1;
    AttributeSet attributes_ = 0;
    uint16_t fontSize_ = 0;

    bool inParagraph_ = false;
    bool runOpen_ = false;
    Run run_{};
    uint16_t paragraphSize_ = 0;
    bool pageEndedLine_ = false;
    std::string body_;    // the open paragraph's content not yet written
    std::string scratch_; // blocks outside paragraphs

    HeldLine line_;          // the open paragraph, until it ends or passes 64 KiB
    bool streaming_ = false; // it passed: its content is written as it comes
    std::unique_ptr<kq::support::SpillBuffer> kept_; // or kept, until it ends
    HeldLine firstRow_;      // a paragraph that may begin a table
    Layout firstRowLayout_;
    int firstRowLayoutIndex_ = -1;
    TableGrouping grouping_;
};

} // namespace kq::convert::detail
