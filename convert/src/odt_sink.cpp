// odt: an OpenDocument Text package. The paragraphs are kept in the spill
// buffer as they come, since content.xml's automatic styles (one a distinct
// paragraph formatting or run formatting) come before its body; at the end
// content.xml is deflated whole, then styles.xml (a named style a layout
// number, the page's headers and footers), meta.xml and the manifest.
#include <map>

#include "kq/support/byte_scan.h"
#include "decimal_text.h"
#include "office_renderer.h"
#include "sinks.h"
#include "xml_text.h"

namespace kq::convert::detail {

namespace {

// The body held in memory up to this, beyond it in a temporary file.
constexpr uint64_t kHeldBodyMemory = 1024 * 1024;

constexpr std::string_view kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"";

// The package's media type, as the formats table serves it.
std::string_view media_type() { return format_info(Format::Odt).mediaType; }

const char* text_align(int32_t alignment) {
    switch (alignment) {
    case SO_ALIGN_RIGHT: return "end";
    case SO_ALIGN_CENTER: return "center";
    case SO_ALIGN_JUSTIFY: return "justify";
    default: return "start";
    }
}

const char* tab_type(int32_t kind) {
    switch (kind) {
    case 2: return "right";
    case 3: return "center";
    case 4: return "char";
    default: return "left";
    }
}

void length(std::string& out, const char* name, int64_t twips) {
    out += ' ';
    out += name;
    out += "=\"";
    append_points(out, twips);
    out += '"';
}

// A layout number's style name: "Layout_20_2" shown as "Layout 2".
std::string style_name(int32_t number) {
    std::string name = "Layout_20_";
    append_decimal(name, number);
    return name;
}

// Automatic styles by their properties: each distinct one named once.
class AutomaticStyles {
public:
    AutomaticStyles(const char* prefix, const char* family) : prefix_(prefix), family_(family) {}
    // The name of the style with these properties (and parent).
    const std::string& name(const std::string& parent, const std::string& properties) {
        auto [at, added] = names_.try_emplace({parent, properties});
        if (added) {
            at->second = prefix_;
            append_decimal(at->second, int64_t(names_.size()));
        }
        return at->second;
    }
    void write(std::string& out) const {
        for (const auto& [key, name] : names_) {
            out += "<style:style style:name=\"" + name + "\" style:family=\"" + family_ + '"';
            if (!key.first.empty()) out += " style:parent-style-name=\"" + key.first + '"';
            out += '>' + key.second + "</style:style>";
        }
    }

private:
    const char* prefix_;
    const char* family_;
    std::map<std::pair<std::string, std::string>, std::string> names_;
};

class OdtSink final : public OfficeRenderer {
public:
    OdtSink(Writer& body, PackageParts& parts, const CodePage& cp, Commands commands)
        : OfficeRenderer(body, parts, cp, commands) {
        parts.bodyChunk = [this](std::string_view chunk) {
            if (!body_.append(chunk)) spill_failed(body_.failure());
        };
    }

    void finish(const Metadata& metadata) override {
        OfficeRenderer::finish(metadata);
        out_.flush();
        ZipWriter& zip = parts_.zip;
        zip.begin("content.xml");
        std::string head(kProlog);
        head += "<office:document-content ";
        head += kNamespaces;
        head += "><office:automatic-styles>";
        paragraphStyles_.write(head);
        textStyles_.write(head);
        head += "</office:automatic-styles><office:body><office:text>\n";
        zip.write(head);
        if (!body_.read([&zip](std::string_view chunk) { zip.write(chunk); })) spill_failed(body_.failure());
        zip.write("</office:text></office:body></office:document-content>\n");
        zip.end_member();
        zip.deflated("styles.xml", styles());
        zip.deflated("meta.xml", meta(metadata));
        zip.deflated("META-INF/manifest.xml", std::string(kProlog) +
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
            "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" +
            std::string(media_type()) + "\"/>"
            "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
            "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
            "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
            "</manifest:manifest>");
        zip.finish();
    }

private:
    void begin_document(std::string&) override { parts_.zip.stored("mimetype", media_type()); }
    void end_document(std::string&, const Metadata&) override {}

    // The paragraph properties of `l` (with `alignment`) that differ from
    // `base` (all of them without one).
    static std::string paragraph_properties(const Layout& l, int32_t alignment, uint16_t size,
                                            const OfficeRenderer::LayoutStyle* base, bool breakBefore) {
        const Layout* b = base != nullptr ? &base->layout : nullptr;
        std::string p = "<style:paragraph-properties";
        if (!b || alignment != b->alignment) {
            p += " fo:text-align=\"";
            p += text_align(alignment);
            p += '"';
        }
        // The three indents together: a word processor takes them as one
        // property, and one of them alone would reset the others.
        if (!b || l.left != b->left || l.right != b->right || l.firstLine != b->firstLine) {
            length(p, "fo:margin-left", l.left);
            length(p, "fo:margin-right", l.right);
            length(p, "fo:text-indent", l.firstLine);
        }
        if (!b || l.spacing != b->spacing) {
            if (l.spacing == 0) p += " fo:line-height=\"100%\"";
            else length(p, "fo:line-height", l.spacing);
        }
        if (!b) p += " fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\"";
        if (breakBefore) p += " fo:break-before=\"page\"";
        // Positions from the left indent, as a word processor keeps them.
        const bool tabsDiffer = !b || l.left != b->left || l.tabs.size() != b->tabs.size() ||
                                !std::equal(l.tabs.begin(), l.tabs.end(), b->tabs.begin(), [](auto& x, auto& y) {
                                    return x.kind == y.kind && x.position == y.position && x.alignChar == y.alignChar;
                                });
        if (!tabsDiffer) {
            p += "/>";
        } else {
            p += "><style:tab-stops>";
            for (const SoTabStop& t : l.tabs) {
                p += "<style:tab-stop";
                length(p, "style:position", int64_t(t.position) - l.left);
                p += " style:type=\"";
                p += tab_type(t.kind);
                p += '"';
                if (t.kind == 4) {
                    p += " style:char=\"";
                    const char c = t.alignChar == ',' ? ',' : '.';
                    p += c;
                    p += '"';
                }
                p += "/>";
            }
            p += "</style:tab-stops></style:paragraph-properties>";
        }
        if (size != 0 && (!base || size != base->size)) {
            p += "<style:text-properties fo:font-size=\"";
            append_decimal(p, size);
            p += "pt\"/>";
        }
        return p;
    }

    void paragraph_start(std::string& out, const Paragraph& p, const Placed& placed) override {
        AutomaticStyles& styles = placed.inHeader ? headerParagraphStyles_ : paragraphStyles_;
        const std::string parent = placed.style != nullptr ? style_name(placed.layoutNumber) : "";
        const std::string properties =
            paragraph_properties(p.layout, placed.alignment, p.size, placed.style, placed.breakBefore);
        out += "<text:p text:style-name=\"";
        if (placed.style != nullptr && properties == "<style:paragraph-properties/>") out += parent;
        else out += styles.name(parent, properties);
        out += "\">";
    }
    void paragraph_placed(const Placed&) override { spaceEnds_ = true; }
    void paragraph_end(std::string& out) override { out += "</text:p>\n"; }

    void run_start(std::string& out, const Run& run, const Placed& placed) override {
        spanOpen_ = run.attributes != 0 || (run.sizeDiffers && run.size != 0);
        if (!spanOpen_) return;
        std::string properties = "<style:text-properties";
        auto on = [&run](int32_t code) {
            for (std::size_t i = 0; i < std::size(kAttributes); ++i)
                if (kAttributes[i].code == code) return (run.attributes & (AttributeSet{1} << i)) != 0;
            return false;
        };
        if (on(2)) properties += " fo:font-weight=\"bold\"";
        if (on(4)) properties += " fo:font-style=\"italic\"";
        if (on(8))
            properties += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
                          "style:text-underline-color=\"font-color\"";
        if (on(12)) properties += " style:text-line-through-style=\"solid\"";
        // One vertical position: superscript when both are on.
        if (on(10)) properties += " style:text-position=\"super 58%\"";
        else if (on(11)) properties += " style:text-position=\"sub 58%\"";
        if (run.sizeDiffers && run.size != 0) {
            properties += " fo:font-size=\"";
            append_decimal(properties, run.size);
            properties += "pt\"";
        }
        properties += "/>";
        AutomaticStyles& styles = placed.inHeader ? headerTextStyles_ : textStyles_;
        out += "<text:span text:style-name=\"" + styles.name("", properties) + "\">";
    }
    void run_end(std::string& out) override {
        if (spanOpen_) out += "</text:span>";
        spanOpen_ = false;
    }
    // Spaces after the start, a tab or a space are written as text:s, which
    // a reader does not collapse.
    // The text is scanned a block at a time for its spaces and tabs: a
    // space right after another, a tab or the paragraph's start (spaceEnds_
    // on entry) is text:s.
    void run_text(std::string& out, std::string_view utf8) override {
        if (utf8.empty()) return;
        const char* const p = utf8.data();
        std::size_t run = 0;             // the first byte not yet written
        std::size_t afterWhite = spaceEnds_ ? 0 : std::string_view::npos; // where a space would follow one
        kq::support::scan_bytes(p, utf8.size(), spaces_or_tabs, space_or_tab, [&](std::size_t i) {
            const bool follows = i == afterWhite;
            afterWhite = i + 1;
            if (p[i] == ' ' && !follows) return;
            append_xml_escaped(out, utf8.substr(run, i - run));
            out += p[i] == '\t' ? "<text:tab/>" : "<text:s/>";
            run = i + 1;
        });
        append_xml_escaped(out, utf8.substr(run));
        spaceEnds_ = afterWhite == utf8.size();
    }
    static constexpr auto spaces_or_tabs = [](kq::support::ByteBlock b) -> kq::support::ByteMatches {
        return (b == ' ') | (b == '\t');
    };
    static constexpr auto space_or_tab = [](unsigned char c) { return c == ' ' || c == '\t'; };

    std::string styles() const {
        std::string s(kProlog);
        s += "<office:document-styles ";
        s += kNamespaces;
        s += "><office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\"/>";
        for (const auto& [number, style] : layout_styles()) {
            s += "<style:style style:name=\"" + style_name(number) + "\" style:display-name=\"Layout ";
            append_decimal(s, number);
            s += "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">";
            s += paragraph_properties(style.layout, style.layout.alignment, style.size, nullptr, false);
            s += "</style:style>";
        }
        s += "</office:styles><office:automatic-styles>";
        headerParagraphStyles_.write(s);
        headerTextStyles_.write(s);
        s += "<style:page-layout style:name=\"Page\"><style:page-layout-properties/>"
             "<style:header-style/><style:footer-style/></style:page-layout>"
             "</office:automatic-styles><office:master-styles>"
             "<style:master-page style:name=\"Standard\" style:page-layout-name=\"Page\">";
        // style:header holds the odd (right) pages' lines, and every page's
        // when no line is for one kind of page only; style:header-left the
        // even (left) pages'.
        for (const bool footer : {false, true}) {
            if (!has_header(footer)) continue;
            const std::string word = footer ? "footer" : "header";
            // One without lines holds a bare paragraph: an empty or hidden
            // one would show the other pages' lines.
            auto part = [&](const std::string& element, Pages pages) {
                const std::string lines = header_text(footer, pages);
                s += "<" + element + ">" + (lines.empty() ? "<text:p/>" : lines) + "</" + element + ">";
            };
            part("style:" + word, Pages::Odd);
            if (pages_differ()) part("style:" + word + "-left", Pages::Even);
        }
        return s + "</style:master-page></office:master-styles></office:document-styles>";
    }

    static std::string meta(const Metadata& m) {
        std::string s(kProlog);
        s += "<office:document-meta ";
        s += kNamespaces;
        s += "><office:meta><meta:generator>twconv</meta:generator><dc:description>";
        append_xml_escaped(s, package_description(m));
        s += "</dc:description><meta:document-statistic";
        auto count = [&s](const char* name, uint64_t value) {
            s += ' ';
            s += name;
            s += "=\"";
            append_decimal(s, int64_t(value));
            s += '"';
        };
        count("meta:page-count", m.pages);
        count("meta:paragraph-count", m.paragraphs);
        count("meta:word-count", m.words);
        count("meta:character-count", m.chars);
        s += "/><meta:user-defined meta:name=\"bytes-in\" meta:value-type=\"float\">";
        append_decimal(s, int64_t(m.bytesIn));
        s += "</meta:user-defined><meta:user-defined meta:name=\"codepage\" meta:value-type=\"float\">";
        append_decimal(s, m.codepage);
        s += "</meta:user-defined><meta:user-defined meta:name=\"module-version\" meta:value-type=\"string\">";
        append_xml_escaped(s, m.moduleVersion);
        return s + "</meta:user-defined></office:meta></office:document-meta>";
    }

    // content.xml lists its styles before the body: the body waits here.
    kq::support::SpillBuffer body_{kHeldBodyMemory};
    AutomaticStyles paragraphStyles_{"P", "paragraph"}, textStyles_{"T", "text"};
    AutomaticStyles headerParagraphStyles_{"MP", "paragraph"}, headerTextStyles_{"MT", "text"};
    bool spanOpen_ = false;
    bool spaceEnds_ = true; // the text so far ends where a space would be collapsed
};

} // namespace

std::unique_ptr<DocumentSink> make_odt_sink(Writer& out, const PipelineSettings& settings, Commands commands) {
    return std::make_unique<PackagePipeline<OdtSink>>(out, settings, *settings.codepage, commands);
}

} // namespace kq::convert::detail
