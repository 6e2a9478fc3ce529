// json: {"format":"TotalWord","blocks":[...],"metadata":{...}} with one
// block a line: the layouts applied, the paragraphs with their runs, the
// page breaks, the command lines. Indents, spacing and tab positions are in
// twips, type sizes in points.
// blocks: the same blocks one a line without the enclosing object, and a
// last line {"type":"metadata",...} with the metadata's fields.
#include <optional>
#include <string_view>

#include "decimal_text.h"
#include "kq/support/json_text.h"
#include "layout_texts.h"
#include "paragraph_model.h"
#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

using kq::support::append_json_escaped;
using kq::support::append_json_escaped_lossy;

namespace {

class JsonSink final : public ParagraphModel {
public:
    JsonSink(Writer& out, const CodePage& cp, bool blockLines)
        : ParagraphModel(out, cp), blockLines_(blockLines) {}

private:
    void begin_document(std::string& out) override {
        if (!blockLines_) out += "{\"format\":\"TotalWord\",\"blocks\":[";
    }
    void end_document(std::string& out, const Metadata& metadata) override {
        if (blockLines_) {
            if (blocks_ != 0) out += '\n';
            out += "{\"type\":\"metadata\"," + metadata_json(metadata).substr(1) + "\n";
        } else {
            out += "\n],\"metadata\":" + metadata_json(metadata) + "}\n";
        }
    }

    // What comes before a block: a line end, after a comma in the object's
    // list but the first.
    void separate(std::string& out) {
        const bool first = blocks_++ == 0;
        if (!blockLines_) out += first ? "\n" : ",\n";
        else if (!first) out += '\n';
    }
    void begin_block(std::string& out, const char* type) {
        separate(out);
        out += "{\"type\":\"";
        out += type;
        out += '"';
    }
    // ,"name":value
    static void field(std::string& out, const char* name, int64_t value) {
        out += name;
        append_decimal(out, value);
    }
    static void formatting(std::string& out, const Layout& l) {
        out += ",\"align\":\"";
        out += alignment_name(l.alignment);
        field(out, "\",\"indent\":{\"left\":", l.left);
        field(out, ",\"right\":", l.right);
        field(out, ",\"first\":", l.firstLine);
        field(out, "},\"spacing\":", l.spacing);
    }

    void layout_applied(std::string& out, const Layout& l, int index, uint16_t size) override {
        begin_block(out, "layout");
        field(out, ",\"index\":", index);
        // All after the index: the same for each application of a layout.
        out += layouts_.get(l, size, [&](std::string& rest) { layout_fields(rest, l, size); });
    }
    static void layout_fields(std::string& out, const Layout& l, uint16_t size) {
        formatting(out, l);
        field(out, ",\"size\":", size);
        out += ",\"tabs\":[";
        for (std::size_t i = 0; i < l.tabs.size(); ++i) {
            const SoTabStop& t = l.tabs[i];
            out += i == 0 ? "{\"kind\":\"" : ",{\"kind\":\"";
            out += tab_kind_name(t.kind);
            out += '"';
            if (t.kind == SO_TAB_DECIMAL) {
                const char c = char(t.alignChar);
                out += ",\"char\":\"";
                append_json_escaped_lossy(out, {&c, 1});
                out += '"';
            }
            field(out, ",\"position\":", t.position);
            out += '}';
        }
        out += "]}";
    }
    void open_paragraph(std::string& out, const Paragraph& p) override {
        // Paragraphs under one layout share their opening: it is made again
        // only when the layout index, its formatting or the type size
        // changed.
        const Layout& l = p.layout;
        const Head key{p.layoutIndex, l.alignment, l.left, l.right, l.firstLine, l.spacing, p.size};
        if (!head_ || !(*head_ == key)) {
            head_ = key;
            headText_ = "{\"type\":\"paragraph\"";
            field(headText_, ",\"layout\":", p.layoutIndex);
            formatting(headText_, l);
            field(headText_, ",\"size\":", p.size);
            headText_ += ",\"runs\":[";
        }
        separate(out);
        out += headText_;
        runs_ = 0;
    }
    // The count starts again at the close too: a paragraph too long to be
    // held writes its runs before its opening.
    void close_paragraph(std::string& out) override {
        out += "]}";
        runs_ = 0;
    }

    void open_run(std::string& out, const Run& run) override {
        if (runs_++ != 0) out += ',';
        const std::string& opening = runOpenings_[run.attributes];
        if (!run.sizeDiffers) {
            out += opening;
            return;
        }
        out.append(opening, 0, opening.size() - kText.size());
        field(out, "\"size\":", run.size);
        out += ',';
        out += kText;
    }
    void close_run(std::string& out) override { out += "\"}"; }
    void text(std::string& out, std::string_view utf8) override { append_json_escaped(out, utf8); }
    void page_break(std::string& out) override {
        begin_block(out, "page");
        out += "}";
    }
    void command_line(std::string& out, const CommandLine& c) override {
        begin_block(out, "command");
        out += ",\"kind\":\"";
        out += command_kind_name(c.kind);
        out += "\",\"text\":\"";
        append_json_escaped(out, c.text);
        out += '"';
        const bool headOrFoot = c.kind == CommandKind::Header || c.kind == CommandKind::Footer;
        if (c.kind == CommandKind::Layout || headOrFoot) {
            if (c.number) field(out, ",\"number\":", *c.number);
            else out += ",\"number\":null";
        }
        if (headOrFoot) {
            out += ",\"placement\":\"";
            append_json_escaped_lossy(out, c.placement);
            out += '"';
            if (c.align != 0) {
                out += ",\"align\":\"";
                out += alignment_name(c.align);
                out += '"';
            } else {
                out += ",\"align\":null";
            }
        }
        out += '}';
    }

    static constexpr std::string_view kText = "\"text\":\"";
    // The opening of a run of each set of attributes: '{', the names of the
    // attributes that are on, the text's name and opening quote.
    static std::vector<std::string> run_openings() {
        std::vector<std::string> openings;
        for (AttributeSet set = 0; set < kAttributeSets; ++set) {
            std::string& opening = openings.emplace_back("{");
            if (set != 0) opening += "\"attrs\":[" + attribute_list(set, &Attribute::name, "\"", ",") + "],";
            opening += kText;
        }
        return openings;
    }

    // What a paragraph block shows after its type.
    struct Head {
        int layoutIndex;
        int32_t alignment, left, right, firstLine;
        uint32_t spacing;
        uint16_t size;
        bool operator==(const Head&) const = default;
    };

    const bool blockLines_;
    std::optional<Head> head_; // of the last paragraph
    std::string headText_;
    LayoutTexts layouts_; // layout blocks after their index
    const std::vector<std::string> runOpenings_ = run_openings(); // by attribute set
    int blocks_ = 0;
    int runs_ = 0;
};

} // namespace

std::unique_ptr<DocumentSink> make_json_sink(Writer& out, const PipelineSettings& settings,
                                             bool blockLines) {
    return std::make_unique<RendererPipeline<JsonSink>>(out, settings, *settings.codepage, blockLines);
}

} // namespace kq::convert::detail
