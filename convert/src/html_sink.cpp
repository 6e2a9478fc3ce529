// html: one <p> per paragraph with its layout as inline CSS, attributes as
// spans with tw-* classes, a page as <hr class="tw-page">; a tab-stop table
// as a <table class="tw-table"> with a cell per tab field, each aligned by
// its tab stop's kind; the whole inside <div class="tw-document">, with -s
// inside a page with a style sheet.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "paragraph_model.h"
#include "pipeline.h"
#include "sinks.h"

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

// Twips as points: at most two decimals, no trailing zeros.
std::string points(int32_t twips) {
    int64_t t = twips;
    std::string sign = t < 0 ? "-" : "";
    if (t < 0) t = -t;
    int64_t hundredths = (t % 20) * 5;
    if (hundredths == 0) return fmt::format("{}{}pt", sign, t / 20);
    if (hundredths % 10 == 0) return fmt::format("{}{}.{}pt", sign, t / 20, hundredths / 10);
    return fmt::format("{}{}.{:02}pt", sign, t / 20, hundredths);
}

constexpr const char* kReplacement = "\uFFFD";

// What stands for a byte that HTML text cannot hold as itself, or nullptr:
// an entity for the markup characters, U+FFFD for the C0 controls other
// than tab and line feed and for DEL.
const char* entity(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\t':
    case '\n': return nullptr;
    case '\x7F': return kReplacement;
    default: return static_cast<unsigned char>(c) < 0x20 ? kReplacement : nullptr;
    }
}

// A C1 control (U+0080 to U+009F) in UTF-8: 0xC2 and a byte 0x80 to 0x9F.
bool c1_control(std::string_view s, std::size_t i) {
    return s[i] == '\xC2' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

// False only when none of the eight bytes at p can need what entity() or
// c1_control() give: no markup character, no byte below 0x20, no DEL, no
// 0xC2.
bool may_need_entity(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    auto below = [](uint64_t v, uint64_t n) { return (v - kOnes * n) & ~v & kHigh; };
    auto has = [w, below](unsigned char c) { return below(w ^ (kOnes * c), 1); };
    return (below(w, 0x20) | has('&') | has('<') | has('>') | has('"') | has(0x7F) | has(0xC2)) != 0;
}

// Runs of bytes that need no entity are appended whole (found eight bytes
// at a time); each control becomes U+FFFD.
void escape(std::string& out, std::string_view s) {
    std::size_t run = 0, i = 0;
    while (i < s.size()) {
        if (i + 8 <= s.size() && !may_need_entity(s.data() + i)) {
            i += 8;
            continue;
        }
        for (const std::size_t end = std::min(i + 8, s.size()); i < end; ++i) {
            const char* e = entity(s[i]);
            const bool c1 = e == nullptr && c1_control(s, i);
            if (e == nullptr && !c1) [[likely]]
                continue;
            out.append(s.data() + run, i - run);
            out += c1 ? kReplacement : e;
            i += c1;
            run = i + 1;
        }
    }
    out.append(s.data() + run, s.size() - run);
}

// The tab stops as a data-tab-stops attribute: kind (decimal with its
// character) and position of each.
void tab_stops_attribute(std::string& out, const std::vector<SoTabStop>& tabs) {
    if (tabs.empty()) return;
    out += " data-tab-stops=\"";
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const SoTabStop& t = tabs[i];
        if (i != 0) out += ' ';
        out += tab_kind_name(t.kind);
        if (t.kind == 4) out += t.alignChar == ',' ? "-comma" : "-point";
        out += ':' + points(t.position);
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
            escape(out, title_);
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

    void open_paragraph(std::string& out, const Paragraph& p) override {
        // Paragraphs under one layout share their tag: it is made again only
        // when the layout or the type size changed.
        if (!tag_.made || !same_style(tag_.layout, p.layout) || tag_.size != p.size) {
            const Layout& l = p.layout;
            std::string& t = tag_.text;
            t = "<p style=\"text-align:";
            t += alignment_name(l.alignment);
            if (l.left != 0) t += ";margin-left:" + points(l.left);
            if (l.right != 0) t += ";margin-right:" + points(l.right);
            if (l.firstLine != 0) t += ";text-indent:" + points(l.firstLine);
            if (l.spacing != 0) t += ";line-height:" + points(int32_t(l.spacing));
            if (p.size != 0) t += fmt::format(";font-size:{}pt", p.size);
            t += '"';
            tab_stops_attribute(t, l.tabs);
            tag_.layout = l;
            tag_.size = p.size;
            tag_.made = true;
        }
        out += tag_.text;
        out += p.empty ? "><br>" : ">";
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
        out += "<table class=\"tw-table\" style=\"margin-left:" + points(l.left);
        if (l.spacing != 0) out += ";line-height:" + points(int32_t(l.spacing));
        if (first.size != 0) out += fmt::format(";font-size:{}pt", first.size);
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
        const int32_t kind = cell_ < stopKinds_.size() ? stopKinds_[cell_] : 1;
        ++cell_;
        switch (kind) {
        case 2:
        case 4: out += "</td><td style=\"text-align:right\">"; break;
        case 3: out += "</td><td style=\"text-align:center\">"; break;
        default: out += "</td><td>"; break;
        }
    }
    void close_row(std::string& out) override { out += "</td></tr>\n"; }
    void close_table(std::string& out) override { out += "</table>\n"; }

    void open_run(std::string& out, const Run& run) override {
        spanOpen_ = run.attributes != 0 || run.sizeDiffers;
        if (!spanOpen_) return;
        out += "<span";
        if (run.attributes != 0) {
            out += " class=\"";
            bool first = true;
            for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
                if ((run.attributes & (AttributeSet{1} << i)) == 0) continue;
                if (!first) out += ' ';
                out += kAttributes[i].cssClass;
                first = false;
            }
            out += '"';
        }
        if (run.sizeDiffers && run.size != 0) out += fmt::format(" style=\"font-size:{}pt\"", run.size);
        out += '>';
    }
    void close_run(std::string& out) override {
        if (spanOpen_) out += "</span>";
        spanOpen_ = false;
    }
    void text(std::string& out, std::string_view utf8) override { escape(out, utf8); }
    void page_break(std::string& out) override { out += "<hr class=\"tw-page\">\n"; }

    // The opening tag of the last paragraph, up to its '>', and what it shows.
    struct ParagraphTag {
        bool made = false;
        Layout layout;
        uint16_t size = 0;
        std::string text;
    };
    // What a paragraph's tag shows of its layout is the same.
    static bool same_style(const Layout& a, const Layout& b) {
        auto same_stop = [](const SoTabStop& x, const SoTabStop& y) {
            return x.kind == y.kind && x.alignChar == y.alignChar && x.position == y.position;
        };
        return a.alignment == b.alignment && a.left == b.left && a.right == b.right &&
               a.firstLine == b.firstLine && a.spacing == b.spacing &&
               std::equal(a.tabs.begin(), a.tabs.end(), b.tabs.begin(), b.tabs.end(), same_stop);
    }

    bool standalone_;
    std::string title_;
    bool tables_;
    ParagraphTag tag_;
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
