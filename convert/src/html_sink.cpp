// html: one <p> per paragraph with its layout as inline CSS, attributes as
// spans with tw-* classes, a page as <hr class="tw-page">; a tab-stop table
// as a <table class="tw-table"> with a cell per tab field, each aligned by
// its tab stop's kind; the whole inside <div class="tw-document">, with -s
// inside a page with a style sheet.
#include <cstdint>

#include "decimal_text.h"
#include "layout_texts.h"
#include "paragraph_model.h"
#include "pipeline.h"
#include "sinks.h"
#include "xml_text.h"

namespace kq::convert::detail {

namespace {

constexpr const char* kStyleSheet = R"(.tw-document p { margin: 0; white-space: pre-wrap; }
.tw-bold { font-weight: bold; }
.tw-italic { font-style: italic; }
.tw-underline { text-decoration: underline; }
.tw-strike { text-decoration: line-through; }
.tw-underline.tw-strike { text-decoration: underline line-through; }
.tw-sup { vertical-align: super; font-size: smaller; }
.tw-sub { vertical-align: sub; font-size: smaller; }
.tw-page { border: 0; break-after: page; }
.tw-table { border-collapse: collapse; }
.tw-table td { white-space: pre-wrap; padding: 0 0.75em 0 0; vertical-align: top; }
)";

// The tab stops as a data-tab-stops attribute: kind (decimal with its
// character) and position of each.
void tab_stops_attribute(std::string& out, const std::vector<SoTabStop>& tabs) {
    if (tabs.empty()) return;
    out += " data-tab-stops=\"";
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const SoTabStop& t = tabs[i];
        if (i != 0) out += ' ';
        out += tab_kind_name(t.kind);
        if (t.kind == SO_TAB_DECIMAL) out += t.alignChar == ',' ? "-comma" : "-point";
        out += ':';
        append_points(out, t.position);
    }
    out += '"';
}

class HtmlSink final : public ParagraphModel {
public:
    HtmlSink(Writer& out, const CodePage& cp, bool standalone, std::string title, bool tables)
        : ParagraphModel(out, cp), standalone_(standalone), title_(std::move(title)),
          tables_(tables) {}

private:
    void begin_document(std::string& out) override {
        if (standalone_) {
            out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
            append_xml_escaped(out, title_);
            out += "</title>\n<style>\n";
            out += kStyleSheet;
            out += "</style>\n</head>\n<body>\n";
        }
        out += "<div class=\"tw-document\">\n";
    }
    void end_document(std::string& out, const Metadata&) override {
        out += "</div>\n";
        if (standalone_) out += "</body>\n</html>\n";
    }
    void layout_applied(std::string&, const Layout&, int, uint16_t) override {}

    // Paragraphs under one layout share their tag, up to its '>'.
    void open_paragraph(std::string& out, const Paragraph& p) override {
        out += tags_.get(p.layout, p.size, [&p](std::string& tag) { make_tag(tag, p); });
        out += p.empty ? "><br>" : ">";
    }
    static void make_tag(std::string& t, const Paragraph& p) {
        const Layout& l = p.layout;
        t += "<p style=\"text-align:";
        t += alignment_name(l.alignment);
        auto property = [&t](const char* name, int32_t twips) {
            if (twips == 0) return;
            t += name;
            append_points(t, twips);
        };
        property(";margin-left:", l.left);
        property(";margin-right:", l.right);
        property(";text-indent:", l.firstLine);
        property(";line-height:", int32_t(l.spacing));
        if (p.size != 0) font_size(t, ";font-size:", p.size);
        t += '"';
        tab_stops_attribute(t, l.tabs);
    }
    void close_paragraph(std::string& out) override { out += "</p>\n"; }

    // A table: the first row's indents, line spacing and type size on the
    // table; the text before the first tab in a left-aligned cell, each
    // field after a tab aligned as its stop (a decimal stop right-aligned:
    // browsers do not align on a character); fields past the last stop
    // left-aligned.
    bool tables() const override { return tables_; }
    void open_table(std::string& out, const Paragraph& first, std::size_t) override {
        const Layout& l = first.layout;
        out += "<table class=\"tw-table\" style=\"margin-left:";
        append_points(out, l.left);
        if (l.spacing != 0) {
            out += ";line-height:";
            append_points(out, int32_t(l.spacing));
        }
        if (first.size != 0) font_size(out, ";font-size:", first.size);
        out += '"';
        tab_stops_attribute(out, l.tabs);
        out += ">\n";
        stopKinds_.clear();
        for (const SoTabStop& t : l.tabs) stopKinds_.push_back(t.kind);
    }
    void open_row(std::string& out, const Paragraph&) override {
        out += "<tr><td>";
        cell_ = 0;
    }
    void next_cell(std::string& out) override {
        const int32_t kind = cell_ < stopKinds_.size() ? stopKinds_[cell_] : SO_TAB_LEFT;
        ++cell_;
        switch (kind) {
        case SO_TAB_RIGHT:
        case SO_TAB_DECIMAL: out += "</td><td style=\"text-align:right\">"; break;
        case SO_TAB_CENTER: out += "</td><td style=\"text-align:center\">"; break;
        default: out += "</td><td>"; break;
        }
    }
    void close_row(std::string& out) override { out += "</td></tr>\n"; }
    void close_table(std::string& out) override { out += "</table>\n"; }

    void open_run(std::string& out, const Run& run) override {
        spanOpen_ = run.attributes != 0 || run.sizeDiffers;
        if (!spanOpen_) return;
        const std::string& tag = spanTags_[run.attributes];
        if (!run.sizeDiffers || run.size == 0) {
            out += tag;
            return;
        }
        out.append(tag, 0, tag.size() - 1);
        font_size(out, " style=\"font-size:", run.size);
        out += "\">";
    }
    void close_run(std::string& out) override {
        if (spanOpen_) out += "</span>";
        spanOpen_ = false;
    }
    void text(std::string& out, std::string_view utf8) override { append_xml_escaped(out, utf8); }
    void page_break(std::string& out) override { out += "<hr class=\"tw-page\">\n"; }

    static void font_size(std::string& out, const char* property, uint16_t points) {
        out += property;
        append_decimal(out, points);
        out += "pt";
    }

    // The opening span of each set of attributes: "<span", the classes of
    // the attributes that are on, '>'.
    static std::vector<std::string> span_tags() {
        std::vector<std::string> tags;
        for (AttributeSet set = 0; set < kAttributeSets; ++set) {
            std::string& tag = tags.emplace_back("<span");
            if (set != 0) tag += " class=\"" + attribute_list(set, &Attribute::cssClass, "", " ") + '"';
            tag += '>';
        }
        return tags;
    }

    bool standalone_;
    std::string title_;
    bool tables_;
    LayoutTexts tags_; // of paragraphs
    const std::vector<std::string> spanTags_ = span_tags(); // by attribute set, each with its '>'
    bool spanOpen_ = false;
    std::vector<int32_t> stopKinds_; // of the open table's layout
    std::size_t cell_ = 0;           // tab fields of the row so far, less one
};

} // namespace

std::unique_ptr<DocumentSink> make_html_sink(Writer& out, const PipelineSettings& settings,
                                             bool standalone, const std::string& title, bool tables) {
    return std::make_unique<RendererPipeline<HtmlSink>>(out, settings, *settings.codepage, standalone,
                                                        title, tables);
}

} // namespace kq::convert::detail
