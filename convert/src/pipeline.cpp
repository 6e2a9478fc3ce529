#include "pipeline.h"

#include <exception>

#include "command_line.h"
#include "document_conversion.h"

namespace kq::convert::detail {

namespace {

// Bounds on what a line start or a command line holds: a longer run of
// leading spaces is text, a longer command line keeps its first bytes.
constexpr std::size_t kHeldSpaces = 4096;
constexpr std::size_t kCommandBytes = 64 * 1024;

} // namespace

void Pipeline::hold(uint16_t ch) {
    held_ += char(ch);
    if (line_ == Line::Spaces && held_.size() >= kHeldSpaces) to_text();
}

void Pipeline::to_text() {
    line_ = Line::Text;
    if (held_.empty()) return;
    text_line_opened();
    lineHasText_ = true;
    for (char c : held_) {
        const auto ch = uint16_t(static_cast<unsigned char>(c));
        count_char(ch);
        renderer_->on_char(ch);
    }
    held_.clear();
}

void Pipeline::line_char(uint16_t ch) {
    switch (line_) {
    case Line::Start:
    case Line::Spaces:
        if (ch == ' ' || ch == '.') {
            line_ = ch == ' ' ? Line::Spaces : Line::Dot;
            return hold(ch);
        }
        break;
    case Line::Dot:
        if (ch == '.') {
            held_ += '.';
            return begin_command();
        }
        break;
    case Line::Command: return command_char(ch);
    case Line::Text: break;
    }
    to_text();
    text_line_opened();
    lineHasText_ = true;
    count_char(ch);
    renderer_->on_char(ch);
}

void Pipeline::begin_command() {
    line_ = Line::Command;
    commandPage_ = false;
    command_.align = 0;
    if (settings_.textKeepsCommands) {
        text_line_opened();
        lineHasText_ = true;
        for (char c : held_) count_char(uint16_t(static_cast<unsigned char>(c)));
    }
    if (settings_.rendererKeepsCommands)
        for (char c : held_) renderer_->on_char(uint16_t(static_cast<unsigned char>(c)));
}

void Pipeline::command_char(uint16_t ch) {
    if (held_.size() < kCommandBytes) held_ += char(ch);
    if (settings_.textKeepsCommands) count_char(ch);
    if (settings_.rendererKeepsCommands) renderer_->on_char(ch);
}

void Pipeline::end_command() {
    tell_command();
    for (; heldPages_ != 0; --heldPages_) renderer_->on_special_char(SO_SPECIAL_PAGE);
    line_ = Line::Text;
}

void Pipeline::tell_command() {
    classify_command(held_, commandPage_, command_);
    command_.text.clear();
    for (char c : held_) command_.text += settings_.codepage->utf8(uint16_t(static_cast<unsigned char>(c)));
    held_.clear();
    ++(commands_.*command_kinds()[std::size_t(command_.kind)].count);
    if (command_.kind == CommandKind::Layout) layoutNumbers_.insert(*command_.number);
    renderer_->on_command(command_);
}

void Pipeline::on_special_char(int32_t code) {
    const bool inCommand = line_ == Line::Command;
    if (!inCommand) to_text();
    const bool counted = !inCommand || settings_.textKeepsCommands || code == SO_SPECIAL_PAGE;
    if (counted) {
        switch (code) {
        case SO_SPECIAL_TAB:
        case SO_SPECIAL_HARD_SPACE:
            ++chars_;
            inWord_ = false;
            text_line_opened();
            lineHasText_ = true;
            break;
        case SO_SPECIAL_PAGE:
            ++chars_;
            inWord_ = false;
            text_line_opened();
            break;
        default: break; // a NUL byte gives nothing
        }
    }
    if (code == SO_SPECIAL_PAGE) ++pages_;
    if (inCommand) {
        // The line is a page; what follows on it is part of its text.
        if (code == SO_SPECIAL_PAGE) commandPage_ = true;
        // In the line's text a tab is the byte 0x09, which the code pages
        // leave as it is.
        if (code == SO_SPECIAL_TAB && held_.size() < kCommandBytes) held_ += '\t';
        if (!settings_.rendererKeepsCommands) {
            // A renderer that leaves the line out gets its page once the
            // whole line is told, at its end.
            if (code == SO_SPECIAL_PAGE) ++heldPages_;
            return;
        }
    }
    renderer_->on_special_char(code);
}

bool Pipeline::on_break(int32_t kind, int32_t) {
    bool deliver = true, inText = true;
    if (line_ == Line::Command) {
        // A command line left out takes its break with it, unless it made a
        // page.
        const bool kept = commandPage_ || kind != SO_BREAK_TEXT;
        deliver = settings_.rendererKeepsCommands || kept;
        inText = settings_.textKeepsCommands || kept;
        end_command();
    } else {
        settle();
    }
    if (deliver) renderer_->on_break(kind);
    if (inText && (kind == SO_BREAK_TEXT || textLineOpen_)) {
        ++lines_;
        ++chars_;
    }
    paragraphs_ += uint64_t(lineHasText_);
    textLineOpen_ = lineHasText_ = inWord_ = false;
    line_ = Line::Start;
    if (settings_.progress) report_progress();
    if (kind != SO_BREAK_TEXT || !limit_reached()) return false;
    return true;
}

// The host position at a break is where the text has been read to (a layout
// read elsewhere has put it back by then).
void Pipeline::report_progress() {
    const uint64_t at = settings_.input->position();
    if (at < progressAt_) return;
    progressAt_ = at + kProgressStep;
    try {
        settings_.progress(at);
    } catch (const std::exception& e) {
        throw ProgressFailure(std::string("the progress callback failed: ") + e.what());
    } catch (...) {
        throw ProgressFailure("the progress callback failed");
    }
}

bool Pipeline::limit_reached() {
    if (settings_.maxChars != 0 && out_.chars() >= settings_.maxChars) cut_ = TextEnd::MaxChars;
    else if (settings_.deadline && std::chrono::steady_clock::now() >= *settings_.deadline) cut_ = TextEnd::Timeout;
    return cut_.has_value();
}

void Pipeline::on_font_size(uint16_t size) {
    settle();
    renderer_->on_font_size(size);
}

void Pipeline::on_spacing(int32_t, uint32_t value, int32_t, int32_t) {
    settle();
    renderer_->on_spacing(value);
}

void Pipeline::on_format(int32_t selector, int32_t a, int32_t b, int32_t c) {
    switch (selector) {
    case SO_FORMAT_ATTRIBUTE:
        settle();
        renderer_->on_attribute(a, b != 0);
        break;
    case SO_FORMAT_ALIGNMENT:
        // A HEAD or FOOT placement reports one within its line.
        if (line_ == Line::Command) command_.align = a;
        else settle();
        renderer_->on_alignment(a);
        break;
    case SO_FORMAT_INDENTS:
        settle();
        renderer_->on_indents(a, b, int32_t(int64_t(c) - a));
        break;
    case SO_FORMAT_TABS_BEGIN: tabs_.clear(); break;
    case SO_FORMAT_TABS_END:
        settle();
        ++layouts_;
        renderer_->on_tabs(tabs_);
        break;
    default: break;
    }
}

void Pipeline::finish(Metadata& metadata) {
    if (line_ == Line::Command) end_command();
    else settle();
    fill(metadata);
    renderer_->finish(metadata);
}

void Pipeline::fill(Metadata& m) const {
    m.chars = chars_;
    m.words = words_;
    m.lines = lines_;
    m.paragraphs = paragraphs_;
    m.pages = pages_;
    m.layoutsApplied = layouts_;
    m.layoutNumbers.assign(layoutNumbers_.begin(), layoutNumbers_.end());
    m.commands = commands_;
}

} // namespace kq::convert::detail
