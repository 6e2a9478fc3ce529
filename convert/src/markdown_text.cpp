#include "markdown_text.h"

#include <array>
#include <bit>
#include <span>

#include "markdown_escape.h"

namespace kq::convert::detail {

namespace {

// How each attribute of kAttributes is marked: a delimiter where the
// reader's rules allow one, else (and always when there is none) tags.
struct Markup {
    std::string_view delimiter; // empty: none
    std::string_view open;
    std::string_view close;
};

constexpr Markup markup_of(int32_t code) {
    switch (code) {
    case SO_ATTR_BOLD: return {"**", "<strong>", "</strong>"};
    case SO_ATTR_ITALIC: return {"*", "<em>", "</em>"};
    case SO_ATTR_STRIKETHROUGH: return {"~~", "<del>", "</del>"};
    case SO_ATTR_SUPERSCRIPT: return {{}, "<sup>", "</sup>"};
    case SO_ATTR_SUBSCRIPT: return {{}, "<sub>", "</sub>"};
    default: return {{}, "<u>", "</u>"}; // SO_ATTR_UNDERLINE
    }
}

// By index in kAttributes.
constexpr std::array<Markup, std::size(kAttributes)> kMarkup = [] {
    std::array<Markup, std::size(kAttributes)> m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = markup_of(kAttributes[i].code);
    return m;
}();

constexpr char kNoBreakSpace[] = "\u00A0";

// Spaces for a span's edges: a reader's emphasis does not begin or end on
// one (the no-break space included). Each gives the length of the space
// that begins at i, or ends at i, within [begin, end); 0 for none.
std::size_t space_from(std::string_view s, std::size_t i, std::size_t end) {
    if (s[i] == ' ' || s[i] == '\t') return 1;
    return i + 1 < end && s[i] == kNoBreakSpace[0] && s[i + 1] == kNoBreakSpace[1] ? 2 : 0;
}
std::size_t space_before(std::string_view s, std::size_t begin, std::size_t i) {
    if (s[i - 1] == ' ' || s[i - 1] == '\t') return 1;
    return i - 1 > begin && s[i - 2] == kNoBreakSpace[0] && s[i - 1] == kNoBreakSpace[1] ? 2 : 0;
}

// A character next to a delimiter that sets it off: a blank or ASCII
// punctuation.
bool separates(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return c == ' ' || c == '\t' || (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) ||
           (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

} // namespace

void MarkdownLine::add(AttributeSet attributes, std::string_view utf8) {
    if (utf8.empty()) return;
    text_.append(utf8);
    mark(text_.size(), attributes);
}

AttributeSet MarkdownLine::take_last_byte() {
    text_.pop_back();
    const AttributeSet attributes = runs_.back().attributes;
    const std::size_t runBegin = runs_.size() > 1 ? runs_[runs_.size() - 2].end : 0;
    if (--runs_.back().end == runBegin) runs_.pop_back();
    return attributes;
}

// The attributes each character shows: a space those of the nearest other
// characters on both sides (none at the line's edges). Within a run, the
// characters from its first non-space to its last show its attributes; the
// spaces between two runs' show what both share.
void MarkdownLine::make_tokens() const {
    // Each extension adds a Text token after at most a closing and an
    // opening per attribute; the end closes what is open.
    constexpr std::size_t kAttributeCount = std::size(kAttributes);
    const std::size_t most = (2 * runs_.size() + 1) * (2 * kAttributeCount + 1) + kAttributeCount;
    if (scratch_.tokens.size() < most) scratch_.tokens.resize(most);
    Token* const tokens = scratch_.tokens.data();
    std::size_t count = 0;
    std::array<uint8_t, kAttributeCount> open; // the first `opened`, in the order opened
    std::size_t opened = 0;
    AttributeSet openSet = 0; // the attributes in `open`
    AttributeSet shown = 0;   // by the last Text token

    // Spans nest: an attribute that ends closes those opened after it,
    // which open again if they go on.
    const auto open_only = [&](AttributeSet target) {
        if (target == openSet) return;
        const std::size_t at = count == 0 ? 0 : tokens[count - 1].end;
        std::size_t keep = 0;
        while (keep < opened && (target & (AttributeSet{1} << open[keep])) != 0) ++keep;
        while (opened > keep) {
            const uint8_t a = open[--opened];
            tokens[count++] = {Token::Close, a, true, at, at};
            openSet &= ~(AttributeSet{1} << a);
        }
        for (AttributeSet more = target & ~openSet; more != 0; more &= more - 1) {
            const auto a = static_cast<uint8_t>(std::countr_zero(more));
            tokens[count++] = {Token::Open, a, true, at, at};
            open[opened++] = a;
        }
        openSet = target;
    };
    // Adds the characters up to `end` (from the last token's end), which
    // show these attributes.
    const auto extend = [&](std::size_t end, AttributeSet attributes) {
        const std::size_t begin = count == 0 ? 0 : tokens[count - 1].end;
        if (end == begin) return;
        if (count != 0 && tokens[count - 1].kind == Token::Text && shown == attributes) {
            tokens[count - 1].end = end;
            return;
        }
        open_only(attributes);
        shown = attributes;
        tokens[count++] = {Token::Text, 0, false, begin, end};
    };

    std::size_t begin = 0;
    bool seen = false;     // a non-space so far
    AttributeSet left = 0; // the attributes of the last one
    for (const Run& run : runs_) {
        std::size_t first = begin;
        for (std::size_t n; first < run.end && (n = space_from(line_, first, run.end)) != 0;) first += n;
        if (first < run.end) {
            std::size_t last = run.end;
            for (std::size_t n; (n = space_before(line_, first, last)) != 0;) last -= n;
            extend(first, seen ? left & run.attributes : 0);
            extend(last, run.attributes);
            seen = true;
            left = run.attributes;
        }
        begin = run.end;
    }
    extend(line_.size(), 0);
    open_only(0);
    scratch_.count = count;
}

// A delimiter where the span is set off by a blank, punctuation or the
// line's edge on both sides, with no other span's edge next to it.
void MarkdownLine::choose_delimiters(bool atStart, bool atEnd) const {
    Token* const tokens = scratch_.tokens.data();
    const std::size_t count = scratch_.count;
    std::array<std::size_t, std::size(kAttributes)> openAt; // the open spans' Open tokens
    std::size_t depth = 0;
    for (std::size_t t = 0; t < count; ++t) {
        if (tokens[t].kind == Token::Open) openAt[depth++] = t;
        if (tokens[t].kind != Token::Close) continue;
        const std::size_t o = openAt[--depth];
        if (kMarkup[tokens[t].attribute].delimiter.empty()) continue;
        const bool before = o == 0 ? atStart
                                   : tokens[o - 1].kind == Token::Text &&
                                         separates(line_[tokens[o - 1].end - 1]);
        const bool after = t + 1 == count
                               ? atEnd
                               : tokens[t + 1].kind == Token::Text &&
                                     separates(line_[tokens[t + 1].begin]);
        tokens[o].tags = tokens[t].tags = !(before && after);
    }
}

void MarkdownLine::write(std::string& out, bool atStart, bool atEnd, bool inCell) const {
    if (!held_) line_ = text_;
    const MarkdownEscaper escaper(line_, atStart && !inCell);
    // Without attributes, there is no markup to place.
    if (runs_.size() <= 1 && (runs_.empty() || runs_[0].attributes == 0))
        return escaper.append(out, 0, line_.size());
    make_tokens();
    choose_delimiters(atStart, atEnd);
    for (const Token& token : std::span(scratch_.tokens.data(), scratch_.count)) {
        if (token.kind == Token::Text) {
            escaper.append(out, token.begin, token.end);
            continue;
        }
        const Markup& m = kMarkup[token.attribute];
        out += !token.tags ? m.delimiter : token.kind == Token::Open ? m.open : m.close;
    }
}

} // namespace kq::convert::detail
