// docx: a WordprocessingML package. word/document.xml is deflated into the
// package as the paragraphs come; the styles (one a layout number), the
// headers and footers, the settings, the metadata and the package's own
// parts follow at the end, when they are known.
#include "decimal_text.h"
#include "office_renderer.h"
#include "sinks.h"
#include "xml_text.h"

namespace kq::convert::detail {

namespace {

// An XML declaration must be the first thing in its part, so each part's text starts with this.
constexpr std::string_view kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// Ends in a slash so that a relationship's last word, such as "styles", can be appended directly.
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// WordprocessingML's word for justified text is "both"; a value not listed here is written as
// left.
const char* jc_value(int32_t alignment) {
    switch (alignment) {
    case SO_ALIGN_RIGHT: return "right";
    case SO_ALIGN_CENTER: return "center";
    case SO_ALIGN_JUSTIFY: return "both";
    default: return "left";
    }
}

// The style id of a layout number: "Layout2", "Layout-3".
std::string style_id(int32_t number) {
    std::string id = "Layout";
    append_decimal(id, number);
    return id;
}

// Writes the leading space itself, so calls can follow an element's name or one another. The value
// is a number and needs no escaping.
void attribute(std::string& out, const char* name, int64_t value) {
    out += ' ';
    out += name;
    out += "=\"";
    append_decimal(out, value);
    out += '"';
}

// `cleared` holds the stops a paragraph inherits from its style, or null when there are none to
// undo. Inherited stops add to a paragraph's own, so one it lacks must be cleared by name: with
// 720 and 1440 in the style and only 720 in the paragraph, 1440 is written as "clear" and 720 as a
// stop. With nothing to write the element is left out, since w:tabs may not be empty.
void tabs(std::string& out, const std::vector<SoTabStop>& stops, const std::vector<SoTabStop>* cleared) {
    if (stops.empty() && (cleared == nullptr || cleared->empty())) return;
    out += "<w:tabs>";
    auto in = [](const std::vector<SoTabStop>& list, const SoTabStop& t) {
        for (const SoTabStop& s : list)
            if (s.position == t.position && s.kind == t.kind) return true;
        return false;
    };
    if (cleared != nullptr)
        for (const SoTabStop& t : *cleared)
            if (!in(stops, t)) {
                out += "<w:tab w:val=\"clear\"";
                attribute(out, "w:pos", t.position);
                out += "/>";
            }
    for (const SoTabStop& t : stops) {
        out += "<w:tab w:val=\"";
        out += tab_kind_name(t.kind); // left, right, center, decimal: the same words
        out += '"';
        attribute(out, "w:pos", t.position);
        out += "/>";
    }
    out += "</w:tabs>";
}

// The unit of w:line depends on the rule: under "auto" it is 240ths of a line, so 240 is single
// spacing; under "exact" it is twips, so 360 is 18 points.
void spacing(std::string& out, uint32_t twips) {
    // An exact line height; none reported: single spacing.
    if (twips == 0) {
        out += "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>";
        return;
    }
    out += "<w:spacing w:before=\"0\" w:after=\"0\"";
    attribute(out, "w:line", twips);
    out += " w:lineRule=\"exact\"/>";
}

// A first line left of the indent is written as a positive hanging indent: -360 becomes
// w:hanging="360". The value is widened before it is negated, so the lowest 32-bit number does not
// overflow.
void indents(std::string& out, const Layout& l) {
    out += "<w:ind";
    attribute(out, "w:left", l.left);
    attribute(out, "w:right", l.right);
    if (l.firstLine < 0) attribute(out, "w:hanging", -int64_t(l.firstLine));
    else attribute(out, "w:firstLine", l.firstLine);
    out += "/>";
}

void jc(std::string& out, int32_t alignment) {
    out += "<w:jc w:val=\"";
    out += jc_value(alignment);
    out += "\"/>";
}

// Half points.
void size(std::string& out, uint16_t points) {
    // 12 points are written as 24. The second element sets the same size for complex scripts,
    // which do not follow w:sz.
    out += "<w:sz";
    attribute(out, "w:val", int64_t(points) * 2);
    out += "/><w:szCs";
    attribute(out, "w:val", int64_t(points) * 2);
    out += "/>";
}

// OfficeRenderer calls the hooks below with paragraphs and runs, and this class turns them into
// markup. A paragraph names its layout's style and writes only what differs from it; the styles
// themselves are written from layout_styles() at the end. Text is held per run, header parts are
// queued until the body is closed, and finish() then writes the remaining package members.
class DocxSink final : public OfficeRenderer {
public:
    DocxSink(Writer& body, PackageParts& parts, const CodePage& cp, Commands commands)
        : OfficeRenderer(body, parts, cp, commands) {
        // The callback keeps a reference to parts.zip, not to this object, so `parts` has to
        // outlive it.
        parts.bodyChunk = [&zip = parts.zip](std::string_view chunk) { zip.write(chunk); };
    }

    // The order matters. The base class finishes the body first, the flush hands over bytes still
    // held by the writer, and only then may the member be closed, since these bytes belong to
    // word/document.xml. The header parts must be queued by then too.
    void finish(const Metadata& metadata) override {
        OfficeRenderer::finish(metadata);
        out_.flush();
        ZipWriter& zip = parts_.zip;
        zip.end_member();
        zip.deflated("word/styles.xml", styles());
        zip.deflated("word/settings.xml", settings());
        std::string rels = std::string(kProlog) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rIdStyles\" Type=\"" + std::string(kRelNs) + "styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rIdSettings\" Type=\"" + std::string(kRelNs) + "settings\" Target=\"settings.xml\"/>";
        std::string overrides;
        // A header or footer needs three entries that agree: the member itself, a relationship
        // with the id used in the body, and a content type for its name. A reader cannot resolve
        // the part if one is missing.
        for (const Part& part : headerParts_) {
            zip.deflated("word/" + part.name, part.xml);
            rels += "<Relationship Id=\"" + part.id + "\" Type=\"" + std::string(kRelNs) +
                    (part.footer ? "footer" : "header") + "\" Target=\"" + part.name + "\"/>";
            overrides += "<Override PartName=\"/word/" + part.name +
                         "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
                         (part.footer ? "footer" : "header") + "+xml\"/>";
        }
        zip.deflated("word/_rels/document.xml.rels", rels + "</Relationships>");
        zip.deflated("docProps/core.xml", core(metadata));
        zip.deflated("docProps/app.xml", app(metadata));
        // Targets here are relative to the package's root, whereas those of document.xml.rels are
        // relative to word/.
        zip.deflated("_rels/.rels", std::string(kProlog) +
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelNs) + "officeDocument\" Target=\"word/document.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"" + std::string(kRelNs) + "extended-properties\" Target=\"docProps/app.xml\"/>"
            "</Relationships>");
        const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
        // The default for "xml" says only application/xml, so each part with a more specific type
        // needs an Override. A new part added above needs one here as well.
        zip.deflated("[Content_Types].xml", std::string(kProlog) +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
            "<Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>"
            "<Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/>" + overrides +
            "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
            "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
            "</Types>");
        zip.finish();
    }

private:
    // `name` is the file name under word/, `id` the relationship id that the body refers to, and
    // `xml` the whole part, kept in memory until finish().
    struct Part {
        std::string name, id, xml;
        bool footer;
    };

    // Opens the member that the body's bytes go into, so it has to run before the first of them is
    // passed on; finish() closes it.
    void begin_document(std::string& out) override {
        parts_.zip.begin("word/document.xml");
        out += kProlog;
        out += "<w:document ";
        out += kMainNs;
        out += "><w:body>\n";
    }
    void end_document(std::string& out, const Metadata&) override {
        // The headers are known now: the section's properties reference them.
        out += "<w:sectPr>";
        // Even pages get parts of their own only when pages_differ(), the same test that
        // settings() uses for its even-and-odd switch. The two have to stay in step.
        for (const bool footer : {false, true}) {
            if (!has_header(footer)) continue;
            add_header_part(out, footer, Pages::Odd, "default");
            if (pages_differ()) add_header_part(out, footer, Pages::Even, "even");
        }
        out += "</w:sectPr></w:body></w:document>\n";
    }
    // Writes the reference into the body and queues the part under the same id. An even footer,
    // for example, is footer2.xml with the id rIdFooterEven.
    void add_header_part(std::string& out, bool footer, Pages pages, const char* type) {
        const char* word = footer ? "footer" : "header";
        Part part;
        part.footer = footer;
        part.name = std::string(word) + (pages == Pages::Even ? "2" : "1") + ".xml";
        part.id = std::string("rId") + (footer ? "Footer" : "Header") + (pages == Pages::Even ? "Even" : "Odd");
        std::string lines = header_text(footer, pages);
        if (lines.empty()) lines = "<w:p/>"; // a header part holds a paragraph at least
        part.xml = std::string(kProlog) + (footer ? "<w:ftr " : "<w:hdr ") + std::string(kMainNs) + ">" + lines +
                   (footer ? "</w:ftr>" : "</w:hdr>");
        out += std::string("<w:") + word + "Reference w:type=\"" + type + "\" r:id=\"" + part.id + "\"/>";
        headerParts_.push_back(std::move(part));
    }

    // Has to run before the paragraph's start and its runs, which compare their sizes with this
    // one. Without a style it is 0, so any size they report is written out.
    void paragraph_placed(const Placed& placed) override {
        paragraphSize_ = placed.style != nullptr ? placed.style->size : 0;
    }
    // Writes the properties that differ from the style, or all of them when there is no style. The
    // schema fixes the order of elements in w:pPr, so a new property must go in at its proper
    // place.
    void paragraph_start(std::string& out, const Paragraph& p, const Placed& placed) override {
        const Layout& l = p.layout;
        const LayoutStyle* s = placed.style;
        out += "<w:p><w:pPr>";
        if (s != nullptr) {
            out += "<w:pStyle w:val=\"";
            out += style_id(placed.layoutNumber);
            out += "\"/>";
        }
        if (placed.breakBefore) out += "<w:pageBreakBefore/>";
        if (s == nullptr || !same_tabs(l.tabs, s->layout.tabs)) tabs(out, l.tabs, s ? &s->layout.tabs : nullptr);
        if (s == nullptr || l.spacing != s->layout.spacing) spacing(out, l.spacing);
        if (s == nullptr || l.left != s->layout.left || l.right != s->layout.right ||
            l.firstLine != s->layout.firstLine)
            indents(out, l);
        // The alignment comes from the placement, not from the paragraph's own layout, and is
        // compared with the style's.
        if (s == nullptr || placed.alignment != s->layout.alignment) jc(out, placed.alignment);
        // These run properties belong to the paragraph mark. They do not reach the runs, which
        // write their own size.
        if (p.size != 0 && p.size != paragraphSize_) {
            out += "<w:rPr>";
            size(out, p.size);
            out += "</w:rPr>";
        }
        out += "</w:pPr>";
    }
    void paragraph_end(std::string& out) override { out += "</w:p>\n"; }

    // The schema puts the size between strike and underline, which is why the attribute markup
    // comes from two tables with the size in between. A run with no attributes and the style's
    // size needs no w:rPr at all.
    void run_start(std::string& out, const Run& run, const Placed&) override {
        out += "<w:r>";
        const bool sized = run.size != 0 && run.size != paragraphSize_;
        if (run.attributes == 0 && !sized) return;
        out += "<w:rPr>";
        out += runProperties_[run.attributes];
        if (sized) size(out, run.size);
        out += runVertical_[run.attributes];
        out += "</w:rPr>";
    }
    void run_end(std::string& out) override {
        // Held or open text has to be written before the run closes, or it would land in the next
        // run.
        end_text(out);
        out += "</w:r>";
    }
    // A w:t's text waits here until a tab or the run's end, so that
    // xml:space="preserve" is written only on the text that needs it (most do
    // not, and the attribute was a quarter of the part's bytes). A paragraph
    // too long to be held comes a character at a time: past kHeldText the
    // w:t opens with the attribute and the rest of its text goes straight on.
    void run_text(std::string& out, std::string_view utf8) override {
        // Splits the text at tabs: "a", a tab and "b" give a w:t with "a", a w:tab, and "b" held
        // for what follows. Without a tab the whole rest is one piece.
        for (;;) {
            const std::size_t tab = utf8.find('\t');
            const std::string_view piece = utf8.substr(0, tab);
            if (!piece.empty()) {
                if (textOpen_) {
                    append_xml_escaped(out, piece);
                } else {
                    append_xml_escaped(text_, piece);
                    // The limit counts escaped bytes. Once it is passed, white space still to come
                    // cannot be checked, so the attribute is written in any case.
                    if (text_.size() > kHeldText) {
                        out += "<w:t xml:space=\"preserve\">";
                        out += text_;
                        text_.clear();
                        textOpen_ = true;
                    }
                }
            }
            // The text is left pending here, because the next call may continue the same run.
            if (tab == std::string_view::npos) return;
            end_text(out);
            out += "<w:tab/>";
            utf8.remove_prefix(tab + 1);
        }
    }
    // Leaves the sink with no text held and no w:t open. Empty text writes nothing, so two tabs in
    // a row have no empty w:t between them.
    void end_text(std::string& out) {
        if (textOpen_) {
            out += "</w:t>";
            textOpen_ = false;
            return;
        }
        if (text_.empty()) return;
        out += needs_preserve(text_) ? "<w:t xml:space=\"preserve\">" : "<w:t>";
        out += text_;
        out += "</w:t>";
        text_.clear();
    }
    // Whether a reader could drop some of the text's white space: at its
    // start or end, or two together.
    static bool needs_preserve(std::string_view t) {
        // `t` must not be empty, which end_text() ensures before it asks.
        auto white = [](char c) { return c == ' ' || c == '\n'; };
        if (white(t.front()) || white(t.back())) return true;
        // Reading one character past a space stays in range, because the test above has ruled out
        // a space at the end.
        for (std::size_t i = t.find(' '); i != std::string_view::npos; i = t.find(' ', i + 1))
            if (white(t[i + 1])) return true;
        // A single line feed is enough, even between two words.
        return t.find('\n') != std::string_view::npos;
    }

    // The order of the stops counts, and so does the alignment character, which tabs() does not
    // compare when it looks for stops to clear.
    static bool same_tabs(const std::vector<SoTabStop>& a, const std::vector<SoTabStop>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].kind != b[i].kind || a[i].position != b[i].position || a[i].alignChar != b[i].alignChar)
                return false;
        return true;
    }

    // Must run after the body, when layout_styles() holds every layout that a paragraph referred
    // to. The defaults set single spacing with no space around paragraphs, and each layout's style
    // builds on Normal.
    std::string styles() const {
        std::string s(kProlog);
        s += "<w:styles ";
        s += kMainNs;
        s += "><w:docDefaults><w:rPrDefault><w:rPr/></w:rPrDefault><w:pPrDefault><w:pPr>"
             "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
             "</w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
             "<w:qFormat/></w:style>";
        for (const auto& [number, style] : layout_styles()) {
            const Layout& l = style.layout;
            s += "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"" + style_id(number) +
                 "\"><w:name w:val=\"Layout ";
            append_decimal(s, number);
            s += "\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr>";
            // paragraph_start() leaves out whatever equals the style, so each property it compares
            // has to be written here in full. Normal has no tab stops, so there are none to clear.
            tabs(s, l.tabs, nullptr);
            spacing(s, l.spacing);
            indents(s, l);
            jc(s, l.alignment);
            s += "</w:pPr>";
            // A size of 0 is left out here, and paragraph_placed() then passes on the same 0, so
            // runs state their own size.
            if (style.size != 0) {
                s += "<w:rPr>";
                size(s, style.size);
                s += "</w:rPr>";
            }
            s += "</w:style>";
        }
        return s + "</w:styles>";
    }

    std::string settings() const {
        std::string s(kProlog);
        s += "<w:settings ";
        s += kMainNs;
        s += '>';
        if (pages_differ()) s += "<w:evenAndOddHeaders/>";
        // 720 twips are half an inch.
        s += "<w:defaultTabStop w:val=\"720\"/>";
        s += "<w:decimalSymbol w:val=\"";
        s += decimalChar_;
        s += "\"/>";
        return s + "</w:settings>";
    }

    static std::string core(const Metadata& m) {
        std::string s(kProlog);
        s += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description>";
        // The description goes in as element text, so markup characters in it have to be escaped.
        append_xml_escaped(s, package_description(m));
        return s + "</dc:description></cp:coreProperties>";
    }
    // The counts come from the finished metadata, so this part can be made only after the last
    // read.
    static std::string app(const Metadata& m) {
        std::string s(kProlog);
        s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
             "<Application>twconv</Application><Pages>";
        append_decimal(s, int64_t(m.pages));
        s += "</Pages><Words>";
        append_decimal(s, int64_t(m.words));
        s += "</Words><Characters>";
        append_decimal(s, int64_t(m.chars));
        s += "</Characters><Lines>";
        append_decimal(s, int64_t(m.lines));
        s += "</Lines><Paragraphs>";
        append_decimal(s, int64_t(m.paragraphs));
        return s + "</Paragraphs></Properties>";
    }

    // The runs' properties before and after the size, by attribute set.
    static std::vector<std::string> run_properties(bool vertical) {
        // Builds the markup for every attribute set once, so that a run only looks up its own. A
        // set with the bits of codes 2 and 4 gives "<w:b/><w:bCs/><w:i/><w:iCs/>" in the first
        // table and an empty string in the second.
        std::vector<std::string> all;
        for (AttributeSet set = 0; set < kAttributeSets; ++set) {
            std::string& p = all.emplace_back();
            // A code is not a bit number: its position in kAttributes is the bit, and a code
            // absent from that table counts as off.
            auto on = [set](int32_t code) {
                for (std::size_t i = 0; i < std::size(kAttributes); ++i)
                    if (kAttributes[i].code == code) return (set & (AttributeSet{1} << i)) != 0;
                return false;
            };
            if (!vertical) {
                if (on(2)) p += "<w:b/><w:bCs/>";
                if (on(4)) p += "<w:i/><w:iCs/>";
                if (on(12)) p += "<w:strike/>";
            } else {
                if (on(8)) p += "<w:u w:val=\"single\"/>";
                // One vertical position: superscript when both are on.
                if (on(10)) p += "<w:vertAlign w:val=\"superscript\"/>";
                else if (on(11)) p += "<w:vertAlign w:val=\"subscript\"/>";
            }
        }
        return all;
    }

    // The first decimal stop settles the character for the whole package. After a stop with a
    // comma, a later one with a period changes nothing; a first stop with anything but a comma
    // gives a period.
    void layout_tabs_seen(const std::vector<SoTabStop>& stops) {
        if (decimalSeen_) return;
        for (const SoTabStop& t : stops)
            if (t.kind == 4) {
                decimalChar_ = t.alignChar == ',' ? ',' : '.';
                decimalSeen_ = true;
                return;
            }
    }
    // Looks at the stops before handing them on, so settings() knows the decimal character even if
    // no paragraph uses them.
    void on_tabs(const std::vector<SoTabStop>& stops) override {
        layout_tabs_seen(stops);
        OfficeRenderer::on_tabs(stops);
    }

    // Both tables are indexed by a run's attribute set.
    const std::vector<std::string> runProperties_ = run_properties(false);
    const std::vector<std::string> runVertical_ = run_properties(true);
    uint16_t paragraphSize_ = 0; // the style's type size
    // Bounds the memory that one run's text can take before it goes to the body.
    static constexpr std::size_t kHeldText = 64 * 1024;
    std::string text_;           // the open run's text not yet written
    // While this is true text_ is empty, so end_text() has only the closing tag to write.
    bool textOpen_ = false;      // a w:t written open, its text going on
    // Filled when the body ends and read by finish() afterwards.
    std::vector<Part> headerParts_;
    // The package carries one decimal character: the first decimal stop's.
    char decimalChar_ = '.';
    bool decimalSeen_ = false;
};

} // namespace

// The code page pointer is dereferenced here, so the settings must carry one.
std::unique_ptr<DocumentSink> make_docx_sink(Writer& out, const PipelineSettings& settings, Commands commands) {
    return std::make_unique<PackagePipeline<DocxSink>>(out, settings, *settings.codepage, commands);
}

} // namespace kq::convert::detail
