/*
 * Turns the stream of characters, breaks and layout changes into paragraphs, runs and table rows
 * for a renderer's hooks. A paragraph gathers in line_ as pieces of equal formatting, and at its
 * end the table grouping answers with actions that perform() carries out, perhaps holding it as a
 * possible first row. One that outgrows line_ is streamed through body_ instead and never becomes
 * a row. Since a held row is still unwritten, settle() has to run before anything else is output,
 * or the order of the document would change.
 */
#include "paragraph_model.h"

#include <algorithm>

#include "kq/support/spill_buffer.h"

namespace kq::convert::detail {

namespace {

// A long paragraph's content kept in memory up to this, beyond it in a
// temporary file.
constexpr uint64_t kKeptParagraphMemory = 1024 * 1024;

// The bit is the code's position in kAttributes: the third entry gives 1 << 2, that is 4. The 0
// for an unknown code makes switching it on or off change nothing.
AttributeSet attribute_bit(int32_t code) {
    for (std::size_t i = 0; i < std::size(kAttributes); ++i)
        if (kAttributes[i].code == code) return AttributeSet{1} << i;
    return 0; // a code this converter does not know is not shown
}

} // namespace

const char* alignment_name(int32_t code) {
    switch (code) {
    case SO_ALIGN_RIGHT: return "right";
    case SO_ALIGN_CENTER: return "center";
    case SO_ALIGN_JUSTIFY: return "justify";
    default: return "left";
    }
}

const char* tab_kind_name(int32_t kind) {
    switch (kind) {
    case SO_TAB_RIGHT: return "right";
    case SO_TAB_CENTER: return "center";
    case SO_TAB_DECIMAL: return "decimal";
    default: return "left";
    }
}

ParagraphModel::ParagraphModel(Writer& out, const CodePage& cp) : FormatSink(out), table_(cp.table()) {}
ParagraphModel::~ParagraphModel() = default;

void ParagraphModel::start() {
    scratch_.clear();
    begin_document(scratch_);
    emit(scratch_);
}

void ParagraphModel::finish(const Metadata& metadata) {
    // The open paragraph goes first because ending it may leave it held as a first row, which
    // settle() then writes before the document is closed.
    if (inParagraph_) end_paragraph();
    settle();
    scratch_.clear();
    end_document(scratch_, metadata);
    emit(scratch_);
}

void ParagraphModel::on_special_char(int32_t code) {
    switch (code) {
    case SO_SPECIAL_TAB: content("\t", true); break;
    case SO_SPECIAL_HARD_SPACE: content("\u00A0"); break;
    case SO_SPECIAL_PAGE:
        if (inParagraph_) end_paragraph();
        settle();
        scratch_.clear();
        page_break(scratch_);
        emit(scratch_);
        // Makes a text break right after the page end no line of its own. Any content, or that
        // break itself, clears the flag, so a second break does give an empty paragraph.
        pageEndedLine_ = true;
        break;
    default: break; // 6, a NUL byte, carries no text
    }
}

void ParagraphModel::on_break(int32_t kind) {
    if (inParagraph_) {
        end_paragraph();
    } else if (kind == SO_BREAK_TEXT && !pageEndedLine_) {
        // A line with nothing on it.
        settle();
        scratch_.clear();
        open_paragraph(scratch_, {layout_, layoutIndex_, fontSize_, true});
        close_paragraph(scratch_);
        emit(scratch_);
    }
    pageEndedLine_ = false;
}

void ParagraphModel::on_font_size(uint16_t size) {
    fontSize_ = size;
    armed_ = false; // the next character may begin a run
}

void ParagraphModel::on_attribute(int32_t code, bool on) {
    armed_ = false;
    if (on) attributes_ |= attribute_bit(code);
    else attributes_ &= ~attribute_bit(code);
}

void ParagraphModel::on_indents(int32_t left, int32_t right, int32_t firstLine) {
    // Only stored here. on_tabs() is what numbers the layout and passes it on, so indents that
    // arrive after the tabs miss that layout_applied() call.
    layout_.left = left;
    layout_.right = right;
    layout_.firstLine = firstLine;
}

void ParagraphModel::on_tabs(const std::vector<SoTabStop>& tabs) {
    layout_.tabs = tabs;
    if (inParagraph_) end_paragraph();
    // The same layout applied again (as at the start of each read) goes on
    // with a table.
    if (!grouping_.grouping() || !same_layout(layout_, firstRowLayout_)) settle();
    scratch_.clear();
    layout_applied(scratch_, layout_, ++layoutIndex_, fontSize_);
    emit(scratch_);
}

void ParagraphModel::on_command(const CommandLine& command) {
    if (inParagraph_) return; // kept as text, within its paragraph
    scratch_.clear();
    command_line(scratch_, command);
    if (scratch_.empty()) return; // shown nowhere: a table goes on across it
    // The command's text is already in scratch_ and survives this, because a held row is written
    // through body_.
    settle();
    emit(scratch_);
}

void ParagraphModel::content(std::string_view utf8, bool tab) {
    if (!inParagraph_) {
        inParagraph_ = true;
        streaming_ = false;
        // The size at the first character counts as the paragraph's. In a paragraph begun at size
        // 10, a later run at 14 is marked as differing and one at 10 is not.
        paragraphSize_ = fontSize_;
        line_.clear();
        line_.size = fontSize_;
    }
    pageEndedLine_ = false;
    if (streaming_) return stream_content(utf8);
    if (line_.pieces.empty() || line_.pieces.back().run.attributes != attributes_ ||
        line_.pieces.back().run.size != fontSize_) {
        // A piece's end is known only when the next one begins; until then it stands at 0, and
        // write_runs() goes through ended() before reading the pieces.
        if (!line_.pieces.empty()) line_.pieces.back().end = line_.used;
        line_.pieces.push_back({{attributes_, fontSize_, fontSize_ != paragraphSize_}, 0});
    }
    // Below kHeldContent here, so a character's bytes fit.
    utf8.copy(line_.text.chars() + line_.used, utf8.size());
    line_.used += utf8.size();
    if (tab) ++line_.tabs;
    // The last piece now has the formatting in force, which holds until a size or attribute change
    // disarms it.
    armed_ = true;
    if (line_.used >= kHeldContent) start_streaming();
}

// The open paragraph is too long to be held (and to be a table row): what
// came before it is written, then its header (or, when the header shows the
// formatting, nothing until the paragraph ends) and what it holds so far,
// and the rest follows as it comes, in the open run.
void ParagraphModel::start_streaming() {
    armed_ = false;
    // A held row comes before this paragraph in the document, so it has to be written before any
    // of this one's text.
    settle();
    // If the opening depends on formatting known only at the end, the content waits in kept_ and
    // end_paragraph() writes the opening ahead of it.
    if (opening_shows_formatting()) kept_ = std::make_unique<kq::support::SpillBuffer>(kKeptParagraphMemory);
    else write_header();
    // Tabs stay text, as this is no row, and the last run is left open so that stream_content()
    // can go on in it without a new one.
    write_runs(body_, line_, false, false);
    run_ = line_.pieces.back().run;
    runOpen_ = true;
    emit_streamed();
    streaming_ = true;
}

void ParagraphModel::emit_streamed() {
    if (!kept_) return emit(body_);
    if (!kept_->append(body_)) spill_failed(kept_->failure());
    body_.clear();
}

void ParagraphModel::stream_content(std::string_view utf8) {
    if (!runOpen_ || run_.attributes != attributes_ || run_.size != fontSize_) {
        if (runOpen_) close_run(body_);
        run_ = {attributes_, fontSize_, fontSize_ != paragraphSize_};
        open_run(body_, run_);
        runOpen_ = true;
    }
    text(body_, utf8);
    // Flushing at this size keeps body_ small however long the paragraph grows.
    if (body_.size() >= kHeldContent) emit_streamed();
}

void ParagraphModel::write_header() {
    scratch_.clear();
    open_paragraph(scratch_, {layout_, layoutIndex_, paragraphSize_, false});
    emit(scratch_);
}

void ParagraphModel::write_runs(std::string& out, HeldLine& line, bool cells, bool closeLast) {
    std::size_t begin = 0;
    const std::vector<HeldLine::Piece>& pieces = line.ended();
    for (const HeldLine::Piece& piece : pieces) {
        if (!closeLast && &piece == &pieces.back()) {
            open_run(out, piece.run);
            text(out, {line.text.chars() + begin, piece.end - begin});
            break;
        }
        std::string_view rest(line.text.chars() + begin, piece.end - begin);
        begin = piece.end;
        for (;;) {
            // In a row each tab moves to the next cell, and an empty field writes no run: "a\t\tb"
            // gives a run for a, two calls of next_cell and a run for b. A formatting change
            // inside a cell only starts another run there.
            const std::size_t tab = cells ? rest.find('\t') : std::string_view::npos;
            const std::string_view field = rest.substr(0, tab);
            if (!field.empty()) {
                open_run(out, piece.run);
                text(out, field);
                close_run(out);
            }
            if (tab == std::string_view::npos) break;
            next_cell(out);
            rest.remove_prefix(tab + 1);
        }
    }
}

void ParagraphModel::write_paragraph(HeldLine& line, const Layout& layout, int layoutIndex) {
    const Paragraph p{layout, layoutIndex, line.size, false};
    // The renderer may write the paragraph in one go and return true. On false it must have left
    // body_ as it was, since the opening is appended to it next.
    if (whole_paragraph(body_, p, {line.text.chars(), line.used}, line.ended())) return emit(body_);
    open_paragraph(body_, p);
    write_runs(body_, line, false);
    close_paragraph(body_);
    emit(body_);
}

void ParagraphModel::write_row(HeldLine& line, const Layout& layout, int layoutIndex) {
    const Paragraph p{layout, layoutIndex, line.size, false};
    if (whole_row(body_, p, {line.text.chars(), line.used}, line.ended())) return emit(body_);
    open_row(body_, p);
    write_runs(body_, line, true);
    close_row(body_);
    emit(body_);
}

void ParagraphModel::settle() { perform(grouping_.settle()); }

void ParagraphModel::perform(unsigned actions) {
    using G = TableGrouping;
    // Several actions can come at once and their order here is the document's order: the old table
    // closes and the held row is written before line_ is, and before Hold puts line_ in the held
    // row's place.
    if (actions & G::CloseTable) {
        close_table(body_);
        emit(body_);
    }
    if (actions & G::HeldAsParagraph) write_paragraph(firstRow_, firstRowLayout_, firstRowLayoutIndex_);
    if (actions & G::OpenWithHeld) {
        // One cell more than there are tabs, from the wider of the first two rows: 2 tabs and 3
        // tabs give 4 columns.
        const std::size_t columns = std::max(firstRow_.tabs, line_.tabs) + 1;
        open_table(body_, {firstRowLayout_, firstRowLayoutIndex_, firstRow_.size, false}, columns);
        write_row(firstRow_, firstRowLayout_, firstRowLayoutIndex_);
    }
    if (actions & G::Row) write_row(line_, layout_, layoutIndex_);
    if (actions & G::Hold) {
        // Swapped, not copied: line_ gets the old row's buffer, whose content is already dealt
        // with and is cleared when the next paragraph begins.
        std::swap(firstRow_, line_);
        firstRowLayout_ = layout_;
        firstRowLayoutIndex_ = layoutIndex_;
    }
    if (actions & G::Paragraph) write_paragraph(line_, layout_, layoutIndex_);
}

void ParagraphModel::end_paragraph() {
    inParagraph_ = false;
    armed_ = false;
    if (streaming_) {
        if (runOpen_) close_run(body_);
        runOpen_ = false;
        close_paragraph(body_);
        if (kept_) {
            // The order is opening, kept content, then what is left in body_, which holds the last
            // text and the close. The opening is built in scratch_ so that this remainder is not
            // disturbed. The renderer therefore sees close_paragraph() before open_paragraph()
            // here.
            write_header();
            if (!kept_->read([this](std::string_view chunk) { out_.write(chunk); }))
                spill_failed(kept_->failure());
            kept_.reset();
        }
        emit(body_);
        streaming_ = false;
        return;
    }
    // Every layout switch, page and empty line settles the grouping, so a
    // row held here is under the layout in force.
    perform(grouping_.paragraph(tables() && may_be_row(line_.tabs, layout_)));
}

void ParagraphModel::emit(std::string& block) {
    // Clearing after the write lets callers append to body_ from empty each time; without it the
    // same text would go out twice.
    out_.write(block);
    block.clear();
}

} // namespace kq::convert::detail
