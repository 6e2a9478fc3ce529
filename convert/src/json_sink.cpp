// json: {"format":"TotalWord","blocks":[...],"metadata":{...}} with one
// block a line: the layouts applied, the paragraphs with their runs, the
// page breaks, the command lines. Indents, spacing and tab positions are in
// twips, type sizes in points.
// blocks: the same blocks one a line without the enclosing object, and a
// last line {"type":"metadata",...} with the metadata's fields.
#include <optional>

#include <fmt/format.h>

#include "json_text.h"
#include "paragraph_model.h"
#include "pipeline.h"
#include "sinks.h"

namespace kq::convert::detail {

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

    void begin_block(std::string& out, const char* type) {
        if (blockLines_) out += blocks_++ == 0 ? "" : "\n";
        else out += blocks_++ == 0 ? "\n" : ",\n";
        out += "{\"type\":\"";
        out += type;
        out += '"';
    }
    static void formatting(std::string& out, const Layout& l) {
        out += fmt::format(",\"align\":\"{}\",\"indent\":{{\"left\":{},\"right\":{},\"first\":{}}}"
                           ",\"spacing\":{}",
                           alignment_name(l.alignment), l.left, l.right, l.firstLine, l.spacing);
    }

    void layout_applied(std::string& out, const Layout& l, int index, uint16_t size) override {
        begin_block(out, "layout");
        out += fmt::format(",\"index\":{}", index);
        formatting(out, l);
        out += fmt::format(",\"size\":{},\"tabs\":[", size);
        for (std::size_t i = 0; i < l.tabs.size(); ++i) {
            const SoTabStop& t = l.tabs[i];
            out += i == 0 ? "{" : ",{";
            out += fmt::format("\"kind\":\"{}\"", tab_kind_name(t.kind));
            if (t.kind == 4) out += ",\"char\":" + json_string(std::string(1, char(t.alignChar)));
            out += fmt::format(",\"position\":{}}}", t.position);
        }
        out += "]}";
    }
    void open_paragraph(std::string& out, const Paragraph& p) override {
        // Paragraphs under one layout share all but their type: it is made
        // again only when the layout index, its formatting or the type size
        // changed.
        const Layout& l = p.layout;
        const Head key{p.layoutIndex, l.alignment, l.left, l.right, l.firstLine, l.spacing, p.size};
        if (!head_ || !(*head_ == key)) {
            head_ = key;
            headText_ = fmt::format(",\"layout\":{}", p.layoutIndex);
            formatting(headText_, l);
            headText_ += fmt::format(",\"size\":{},\"runs\":[", p.size);
        }
        begin_block(out, "paragraph");
        out += headText_;
        runs_ = 0;
    }
    void close_paragraph(std::string& out) override { out += "]}"; }

    void open_run(std::string& out, const Run& run) override {
        out += runs_++ == 0 ? "{" : ",{";
        if (run.attributes != 0) {
            out += "\"attrs\":[";
            bool first = true;
            for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
                if ((run.attributes & (AttributeSet{1} << i)) == 0) continue;
                out += first ? "\"" : ",\"";
                out += kAttributes[i].name;
                out += '"';
                first = false;
            }
            out += "],";
        }
        if (run.sizeDiffers) out += fmt::format("\"size\":{},", run.size);
        out += "\"text\":\"";
    }
    void close_run(std::string& out) override { out += "\"}"; }
    void text(std::string& out, std::string_view utf8) override { append_json_escaped(out, utf8); }
    void page_break(std::string& out) override {
        begin_block(out, "page");
        out += "}";
    }
    void command_line(std::string& out, const CommandLine& c) override {
        begin_block(out, "command");
        out += fmt::format(",\"kind\":\"{}\",\"text\":\"", command_kind_name(c.kind));
        append_json_escaped(out, c.text);
        out += '"';
        const bool headOrFoot = c.kind == CommandKind::Header || c.kind == CommandKind::Footer;
        if (c.kind == CommandKind::Layout || headOrFoot)
            out += c.number ? fmt::format(",\"number\":{}", *c.number) : std::string(",\"number\":null");
        if (headOrFoot) {
            out += ",\"placement\":" + json_string(c.placement);
            out += c.align != 0 ? fmt::format(",\"align\":\"{}\"", alignment_name(c.align))
                                : std::string(",\"align\":null");
        }
        out += '}';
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
    int blocks_ = 0;
    int runs_ = 0;
};

} // namespace

std::unique_ptr<DocumentSink> make_json_sink(Writer& out, const PipelineSettings& settings,
                                             bool blockLines) {
    return std::make_unique<RendererPipeline<JsonSink>>(out, settings, *settings.codepage, blockLines);
}

} // namespace kq::convert::detail
