// What the docx and odt renderers share: a package's pipeline (the body part
// written through a Writer of its own, the rest of the package in finish),
// and the paragraph model read as a word processor sees it:
//
// - each layout number is a named paragraph style, with the formatting of
//   its first application; a paragraph names its layout's style and carries
//   as its own formatting only what differs from it;
// - a page break is a break before the next paragraph;
// - the paragraph after a HEAD or FOOT command line is a line of a header
//   or footer and not in the body: its placement letter E or O gives even or
//   odd pages (none: every page), the number orders the lines of one header
//   (a line again under the same number and pages replaces it), the
//   alignment from the placement letter is the line's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "paragraph_model.h"
#include "pipeline.h"
#include "zip_writer.h"

namespace kq::convert::detail {

// The package and the body part's writer, made before the pipeline that
// writes through it. Where the body's chunks go is the renderer's choice.
struct PackageParts {
    explicit PackageParts(Writer& out) : zip(out) {}
    ZipWriter zip;
    std::function<void(std::string_view)> bodyChunk;
    Writer body{[this](std::string_view chunk) {
                    bodyChunk(chunk);
                    return true;
                },
                "the document part"};
};

// A package format's pipeline: as RendererPipeline, with the renderer (and
// the limits on characters) over the body part. R is made with the body
// writer, the parts and `args`.
template <typename R>
class PackagePipeline final : private PackageParts, public Pipeline {
public:
    template <typename... Args>
    PackagePipeline(Writer& out, const PipelineSettings& settings, Args&&... args)
        : PackageParts(out), Pipeline(body, settings),
          renderer_(body, static_cast<PackageParts&>(*this), std::forward<Args>(args)...) {
        attach(renderer_);
    }

    void on_char(uint16_t ch) override {
        if (line_ != Line::Text) [[unlikely]]
            return line_char(ch);
        count_char(ch);
        renderer_.R::on_char(ch);
    }
    SoPutCharFn put_char_routine() const noexcept override { return &kq::direct_put_char<PackagePipeline>; }

private:
    R renderer_;
};

enum class Pages { Every, Odd, Even };

// What a package says of its source in its metadata's description: the
// bytes in, the code page and the module's version.
std::string package_description(const Metadata& m);

class OfficeRenderer : public ParagraphModel {
public:
    OfficeRenderer(Writer& body, PackageParts& parts, const CodePage& cp, Commands commands)
        : ParagraphModel(body, cp), parts_(parts), keepCommands_(commands == Commands::Keep) {}

    void on_command(const CommandLine& command) override;

protected:
    // A layout number's named style: the formatting of its first application.
    struct LayoutStyle {
        Layout layout;
        uint16_t size = 0;
    };
    // Where one paragraph goes and how it shows.
    struct Placed {
        const LayoutStyle* style; // nullptr before any layout
        int32_t layoutNumber;
        int32_t alignment;        // the paragraph's, or its header line's
        bool breakBefore;
        bool inHeader;            // a header or footer line
    };
    // A header's or footer's lines by number, for the pages they are on.
    struct HeaderKey {
        bool footer;
        Pages pages;
        int32_t number;
        auto operator<=>(const HeaderKey&) const = default;
    };

    // The format's paragraph, written to `out`. paragraph_placed comes
    // first, with where it goes (its alignment not yet known); a paragraph
    // too long to be held then has its runs and its end before its start,
    // written where they go: the start is put before them.
    virtual void paragraph_placed(const Placed&) {}
    virtual void paragraph_start(std::string& out, const Paragraph& p, const Placed& placed) = 0;
    virtual void paragraph_end(std::string& out) = 0;
    virtual void run_start(std::string& out, const Run& run, const Placed& placed) = 0;
    virtual void run_end(std::string& out) = 0;
    virtual void run_text(std::string& out, std::string_view utf8) = 0;

    const std::map<int32_t, LayoutStyle>& layout_styles() const { return styles_; }
    const std::map<HeaderKey, std::string>& header_lines() const { return headers_; }
    // Whether some header or footer line is for odd or even pages only.
    bool pages_differ() const;
    // The lines of the header (or footer) shown on odd or even pages, in
    // order of their numbers, each line for every page among them.
    std::string header_text(bool footer, Pages pages) const;
    bool has_header(bool footer) const;

    PackageParts& parts_;

private:
    void layout_applied(std::string& out, const Layout& layout, int index, uint16_t size) final;
    void open_paragraph(std::string& out, const Paragraph& p) final;
    void close_paragraph(std::string& out) final;
    void open_run(std::string& out, const Run& run) final;
    void close_run(std::string& out) final;
    void text(std::string& out, std::string_view utf8) final;
    void page_break(std::string&) final { breakPending_ = true; }

    std::string& target(std::string& out) { return capturing_ ? captured_ : out; }
    void place();
    void paragraph_done();

    // The most header and footer lines kept, and the most text of one: the
    // memory of a conversion does not grow with them.
    static constexpr std::size_t kHeaderLines = 64;
    static constexpr std::size_t kHeaderBytes = 256 * 1024;

    const bool keepCommands_;
    std::map<int32_t, LayoutStyle> styles_;
    int32_t nextLayoutNumber_ = 1; // the layout in force at the open is 1
    int32_t layoutNumber_ = 1;
    const LayoutStyle* style_ = nullptr;
    bool breakPending_ = false;
    Placed placed_{};
    // Where the paragraph stands: not yet placed, placed by its first run,
    // opened, or closed before its opening.
    enum class Placing { None, Placed, Open, Closed };
    Placing placing_ = Placing::None;
    int32_t headerAlignment_ = 0; // a header line's own alignment, 0: its paragraph's

    // A HEAD or FOOT line seen: the paragraph after it is its text (with
    // command lines kept, after the command line's own paragraph).
    struct PendingHeader {
        HeaderKey key;
        int32_t alignment;
        bool afterOwnParagraph;
    };
    std::optional<PendingHeader> pending_;
    bool capturing_ = false;
    HeaderKey capturedKey_{};
    std::string captured_;
    std::map<HeaderKey, std::string> headers_;
};

} // namespace kq::convert::detail
