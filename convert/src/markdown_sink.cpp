// markdown: CommonMark with the GitHub table and strikethrough extensions.
// Each line with text is a paragraph, blocks apart by an empty line (an
// empty line of the document is that separation: Markdown has no empty
// paragraph); a tab-stop table is a pipe table whose first row is its
// header, each column aligned by its tab stop; a page is a thematic break
// (---). The escaping and the attributes: markdown_text.h.
#include "markdown_text.h"
#include "paragraph_model.h"
#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

namespace {

class MarkdownSink final : public ParagraphModel {
public:
    MarkdownSink(Writer& out, const CodePage& cp, bool tables) : ParagraphModel(out, cp), tables_(tables) {}

private:
    void begin_document(std::string&) override {}
    void end_document(std::string&, const Metadata&) override {}
    void layout_applied(std::string&, const Layout&, int, uint16_t) override {}
    bool opening_shows_formatting() const override { return false; }

    void open_paragraph(std::string&, const Paragraph& p) override {
        skip_ = p.empty;
        begun_ = false;
        line_.clear();
    }
    void close_paragraph(std::string& out) override {
        if (skip_) return;
        write_part(out, true);
        out += '\n';
    }
    void open_run(std::string&, const Run& run) override { attributes_ = run.attributes; }
    void close_run(std::string&) override {}
    void text(std::string& out, std::string_view utf8) override {
        line_.add(attributes_, utf8);
        // A line longer than what is held is written in parts (see
        // MarkdownLine::write).
        if (line_.bytes() >= kHeldContent) write_part(out, false);
    }
    bool whole_paragraph(std::string& out, const Paragraph&, std::string_view text,
                         std::span<const HeldRun> runs) override {
        // Under kHeldContent: it is one part.
        line_.hold(text);
        for (const HeldRun& run : runs) line_.mark(run.end, run.run.attributes);
        separate(out);
        line_.write(out);
        out += '\n';
        return true;
    }
    void page_break(std::string& out) override {
        separate(out);
        out += "---\n";
    }

    // Tables: a header row of the first line, then the delimiter row with
    // the columns' alignment, then a row a line. A row with more tab fields
    // than the table has columns keeps the rest, tabs and all, in its last
    // cell.
    bool tables() const override { return tables_; }
    void open_table(std::string& out, const Paragraph& first, std::size_t columns) override {
        separate(out);
        columns_ = columns;
        stopKinds_.clear();
        for (const SoTabStop& t : first.layout.tabs) stopKinds_.push_back(t.kind);
        row_ = 0;
    }
    void open_row(std::string& out, const Paragraph&) override {
        cell_ = 0;
        line_.clear();
        out += '|';
    }
    bool whole_row(std::string& out, const Paragraph& p, std::string_view text,
                   std::span<const HeldRun> runs) override {
        open_row(out, p);
        auto run = runs.begin();
        std::size_t begin = 0; // the cell's, in text
        for (;;) {
            // The last column holds the rest, its tabs without attributes.
            const bool last = cell_ + 1 >= columns_;
            const std::size_t end = last ? text.size() : std::min(text.find('\t', begin), text.size());
            line_.hold(text.substr(begin, end - begin));
            for (std::size_t from = begin; from < end;) {
                while (run->end <= from) ++run;
                const std::size_t to = std::min(run->end, end);
                const std::size_t tab = last ? std::min(text.find('\t', from), to) : to;
                if (tab > from) line_.mark(tab - begin, run->run.attributes);
                if (tab == to) {
                    from = to;
                } else {
                    line_.mark(tab + 1 - begin, 0);
                    from = tab + 1;
                }
            }
            if (end == text.size()) break;
            write_cell(out);
            begin = end + 1;
        }
        close_row(out);
        return true;
    }
    void close_row(std::string& out) override {
        write_cell(out);
        for (; cell_ < columns_; ++cell_) out += "  |";
        out += '\n';
        if (row_++ == 0) {
            out += '|';
            constexpr int32_t kNoStop = 0; // a column past the last stop: no alignment
            for (std::size_t c = 0; c < columns_; ++c) {
                const int32_t kind = c == 0 ? SO_TAB_LEFT : c - 1 < stopKinds_.size() ? stopKinds_[c - 1] : kNoStop;
                switch (kind) {
                case SO_TAB_LEFT: out += " :-- |"; break;
                case SO_TAB_RIGHT:
                case SO_TAB_DECIMAL: out += " --: |"; break; // aligned right
                case SO_TAB_CENTER: out += " :-: |"; break;
                default: out += " --- |"; break;
                }
            }
            out += '\n';
        }
    }
    void close_table(std::string&) override {}

    void write_cell(std::string& out) {
        out += ' ';
        line_.write(out, true, true, true);
        out += " |";
        line_.clear();
        ++cell_;
    }
    // The paragraph's text so far; `end` when it is the rest of it.
    void write_part(std::string& out, bool end) {
        if (!begun_) separate(out);
        // An ampersand is markup before a name: one that ends a part waits
        // for the next, which shows what follows it.
        const bool holdAmpersand = !end && line_.bytes() > 1 && line_.last_byte() == '&';
        const AttributeSet ampersand = holdAmpersand ? line_.take_last_byte() : 0;
        line_.write(out, !begun_, end);
        line_.clear();
        if (holdAmpersand) line_.add(ampersand, "&");
        begun_ = true;
    }
    // An empty line before every block but the first.
    void separate(std::string& out) {
        if (blocks_++ != 0) out += '\n';
    }

    bool tables_;
    MarkdownLine line_;
    AttributeSet attributes_ = 0;
    bool skip_ = false;  // the paragraph is an empty line
    bool begun_ = false; // a part of the paragraph is written
    uint64_t blocks_ = 0;
    std::size_t columns_ = 0;
    std::vector<int32_t> stopKinds_;
    std::size_t row_ = 0;
    std::size_t cell_ = 0;
};

} // namespace

std::unique_ptr<DocumentSink> make_markdown_sink(Writer& out, const PipelineSettings& settings, bool tables) {
    return std::make_unique<RendererPipeline<MarkdownSink>>(out, settings, *settings.codepage, tables);
}

} // namespace kq::convert::detail
