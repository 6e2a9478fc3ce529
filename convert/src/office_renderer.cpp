/*
 * Sends each paragraph of the model either into the body or into a header or footer line that is
 * kept apart. A HEAD or FOOT command leaves a key in pending_, and place() hands it to the next
 * paragraph that may take it. From then on target() turns that paragraph's events into captured_,
 * until paragraph_done() files the text in headers_. The format writes its markup through the
 * paragraph and run hooks, and header_text() puts the kept lines together again.
 */
#include "office_renderer.h"

#include "decimal_text.h"

namespace kq::convert::detail {

std::string package_description(const Metadata& m) {
    std::string d = "TotalWord document: ";
    append_decimal(d, int64_t(m.bytesIn));
    d += " bytes in, code page ";
    append_decimal(d, m.codepage);
    d += ", module version " + m.moduleVersion;
    return d;
}

void OfficeRenderer::on_command(const CommandLine& command) {
    // The number waits here until layout_applied() takes it, so paragraphs before that keep their
    // style. Without a number the last one given stays.
    if (command.kind == CommandKind::Layout && command.number) nextLayoutNumber_ = *command.number;
    if (command.kind == CommandKind::Header || command.kind == CommandKind::Footer) {
        const char letter = command.placement.empty() ? ' ' : command.placement[0];
        const Pages pages = (letter == 'E' || letter == 'e')   ? Pages::Even
                            : (letter == 'O' || letter == 'o') ? Pages::Odd
                                                               : Pages::Every;
        // Set before the base call, which may write the command line's own paragraph: with
        // commands kept, the flag makes place() leave that one in the body.
        pending_ = PendingHeader{{command.kind == CommandKind::Footer, pages, command.number.value_or(0)},
                                 command.align, keepCommands_};
    }
    ParagraphModel::on_command(command);
}

void OfficeRenderer::layout_applied(std::string&, const Layout& layout, int, uint16_t size) {
    layoutNumber_ = nextLayoutNumber_;
    // try_emplace keeps the first formatting of a number and ignores later ones. Map nodes do not
    // move, so style_ stays valid as styles are added.
    style_ = &styles_.try_emplace(layoutNumber_, LayoutStyle{layout, size}).first->second;
}

// Where the paragraph goes, decided at its first event: its opening, or
// for a paragraph too long to be held, its first run (its opening comes
// after its close, with the formatting at its end).
void OfficeRenderer::place() {
    placing_ = Placing::Placed;
    capturing_ = pending_ && !pending_->afterOwnParagraph;
    placed_ = {style_, layoutNumber_, 0, false, capturing_};
    headerAlignment_ = 0;
    if (capturing_) {
        capturedKey_ = pending_->key;
        headerAlignment_ = pending_->alignment;
        pending_.reset();
        captured_.clear();
    } else {
        // Only a body paragraph uses up the break: after a page break, a header line and a body
        // paragraph, the body paragraph gets it.
        placed_.breakBefore = std::exchange(breakPending_, false);
    }
    paragraph_placed(placed_);
}

void OfficeRenderer::open_paragraph(std::string& out, const Paragraph& p) {
    const bool closed = placing_ == Placing::Closed;
    if (placing_ == Placing::None) place();
    placed_.alignment = headerAlignment_ != 0 ? headerAlignment_ : p.layout.alignment;
    if (!closed) {
        placing_ = Placing::Open;
        return paragraph_start(target(out), p, placed_);
    }
    // The runs and the close are written already: in a header line they
    // are in captured_, which the opening goes before.
    if (capturing_) {
        std::string opening;
        paragraph_start(opening, p, placed_);
        captured_.insert(0, opening);
    } else {
        paragraph_start(out, p, placed_);
    }
    paragraph_done();
}

void OfficeRenderer::close_paragraph(std::string& out) {
    if (placing_ == Placing::None) place();
    paragraph_end(target(out));
    if (placing_ == Placing::Placed) placing_ = Placing::Closed; // its opening is still to come
    else paragraph_done();
}

void OfficeRenderer::paragraph_done() {
    placing_ = Placing::None;
    if (capturing_) {
        capturing_ = false;
        // With the map full, a line under a new key is dropped, but one under a known key still
        // replaces the old text.
        if (headers_.size() < kHeaderLines || headers_.contains(capturedKey_))
            headers_[capturedKey_] = std::move(captured_);
        captured_.clear();
    } else if (pending_) {
        pending_->afterOwnParagraph = false;
    }
}

void OfficeRenderer::open_run(std::string& out, const Run& run) {
    if (placing_ == Placing::None) place();
    run_start(target(out), run, placed_);
}

void OfficeRenderer::close_run(std::string& out) { run_end(target(out)); }

void OfficeRenderer::text(std::string& out, std::string_view utf8) {
    if (placing_ == Placing::None) place();
    // Checked before the text is added, so the last piece may pass the limit. Only text is
    // dropped: runs still open and close, which keeps the markup balanced.
    if (capturing_ && captured_.size() > kHeaderBytes) return;
    run_text(target(out), utf8);
}

bool OfficeRenderer::pages_differ() const {
    for (const auto& [key, line] : headers_)
        if (key.pages != Pages::Every) return true;
    return false;
}

bool OfficeRenderer::has_header(bool footer) const {
    for (const auto& [key, line] : headers_)
        if (key.footer == footer) return true;
    return false;
}

std::string OfficeRenderer::header_text(bool footer, Pages pages) const {
    // By number, and under one number the line for these pages before the
    // line for every page.
    std::map<int32_t, const std::string*> lines;
    for (const auto& [key, line] : headers_) {
        if (key.footer != footer || (key.pages != Pages::Every && key.pages != pages)) continue;
        auto [at, added] = lines.try_emplace(key.number, &line);
        // Keys sort Every before Odd and Even, so the specific line comes second and takes over.
        // With A for every page under 1, B for every page under 2 and C for odd pages under 1, odd
        // pages give CB and even pages AB.
        if (!added && key.pages == pages) at->second = &line;
    }
    std::string text;
    for (const auto& [number, line] : lines) text += *line;
    return text;
}

} // namespace kq::convert::detail
