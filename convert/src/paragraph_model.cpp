#include "paragraph_model.h"

namespace kq::convert::detail {

namespace {

constexpr std::size_t kHeldContent = 64 * 1024;

AttributeSet attribute_bit(int32_t code) {
    for (std::size_t i = 0; i < std::size(kAttributes); ++i)
        if (kAttributes[i].code == code) return AttributeSet{1} << i;
    return 0; // a code this converter does not know is not shown
}

} // namespace

const char* alignment_name(int32_t code) {
    switch (code) {
    case 2: return "right";
    case 3: return "center";
    case 4: return "justify";
    default: return "left";
    }
}

const char* tab_kind_name(int32_t kind) {
    switch (kind) {
    case 2: return "right";
    case 3: return "center";
    case 4: return "decimal";
    default: return "left";
    }
}

void ParagraphModel::start() {
    scratch_.clear();
    begin_document(scratch_);
    emit(scratch_);
}

void ParagraphModel::finish() {
    if (inParagraph_) end_paragraph();
    scratch_.clear();
    end_document(scratch_);
    emit(scratch_);
}

void ParagraphModel::on_char(uint16_t ch) { content(cp_.utf8(ch)); }

void ParagraphModel::on_special_char(int32_t code) {
    switch (code) {
    case SO_SPECIAL_TAB: content("\t"); break;
    case SO_SPECIAL_0x16: content("\u00A0"); break;
    case SO_SPECIAL_PAGE:
        if (inParagraph_) end_paragraph();
        scratch_.clear();
        page_break(scratch_);
        emit(scratch_);
        pageEndedLine_ = true;
        break;
    default: break; // 6, a NUL byte, carries no text
    }
}

void ParagraphModel::on_tab_stop(const SoTabStop& stop) { layout_.tabs.push_back(stop); }

bool ParagraphModel::on_break(int32_t kind, int32_t) {
    if (inParagraph_) {
        end_paragraph();
    } else if (kind == SO_BREAK_TEXT && !pageEndedLine_) {
        // A line with nothing on it.
        scratch_.clear();
        open_paragraph(scratch_, {layout_, layoutIndex_, fontSize_, true});
        close_paragraph(scratch_);
        emit(scratch_);
    }
    pageEndedLine_ = false;
    return false;
}

void ParagraphModel::on_font_size(uint16_t size) { fontSize_ = size; }

void ParagraphModel::on_spacing(int32_t, uint32_t value, int32_t, int32_t) {
    layout_.spacing = value;
}

void ParagraphModel::on_format(int32_t selector, int32_t a, int32_t b, int32_t c) {
    switch (selector) {
    case SO_FORMAT_ATTRIBUTE:
        if (b != 0) attributes_ |= attribute_bit(a);
        else attributes_ &= ~attribute_bit(a);
        break;
    case SO_FORMAT_ALIGNMENT: layout_.alignment = a; break;
    case SO_FORMAT_INDENTS:
        layout_.left = a;
        layout_.right = b;
        layout_.firstLine = c - a;
        break;
    case SO_FORMAT_TABS_BEGIN: layout_.tabs.clear(); break;
    case SO_FORMAT_TABS_END:
        if (inParagraph_) end_paragraph();
        scratch_.clear();
        layout_applied(scratch_, layout_, ++layoutIndex_, fontSize_);
        emit(scratch_);
        break;
    default: break;
    }
}

void ParagraphModel::content(std::string_view utf8) {
    if (!inParagraph_) {
        inParagraph_ = true;
        headerWritten_ = false;
        paragraphSize_ = fontSize_;
        body_.clear();
    }
    pageEndedLine_ = false;
    if (!runOpen_ || run_.attributes != attributes_ || run_.size != fontSize_) {
        if (runOpen_) close_run(body_);
        run_ = {attributes_, fontSize_, fontSize_ != paragraphSize_};
        open_run(body_, run_);
        runOpen_ = true;
    }
    text(body_, utf8);
    if (body_.size() >= kHeldContent) {
        if (!headerWritten_) write_header();
        emit(body_);
    }
}

void ParagraphModel::write_header() {
    scratch_.clear();
    open_paragraph(scratch_, {layout_, layoutIndex_, paragraphSize_, false});
    emit(scratch_);
    headerWritten_ = true;
}

void ParagraphModel::end_paragraph() {
    if (runOpen_) close_run(body_);
    runOpen_ = false;
    if (!headerWritten_) write_header();
    close_paragraph(body_);
    emit(body_);
    inParagraph_ = false;
}

void ParagraphModel::emit(std::string& block) {
    out_.write(block);
    block.clear();
}

} // namespace kq::convert::detail
