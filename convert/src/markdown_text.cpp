#include "markdown_text.h"

#include <fmt/format.h>

namespace kq::convert::detail {

namespace {

// How each attribute of kAttributes is marked: a delimiter where the
// reader's rules allow one, else (and always when there is none) tags.
struct Markup {
    const char* delimiter;
    const char* open;
    const char* close;
};

Markup markup_of(int32_t code) {
    switch (code) {
    case 2: return {"**", "<strong>", "</strong>"};
    case 4: return {"*", "<em>", "</em>"};
    case 12: return {"~~", "<del>", "</del>"};
    case 10: return {nullptr, "<sup>", "</sup>"};
    case 11: return {nullptr, "<sub>", "</sub>"};
    default: return {nullptr, "<u>", "</u>"}; // 8
    }
}

bool is_blank(std::string_view c) { return c == " " || c == "\t"; }
// Spaces for a span's edges: a reader's emphasis does not begin or end on
// one (the no-break space included).
bool is_space(std::string_view c) { return is_blank(c) || c == "\u00A0"; }
bool is_ascii_punctuation(std::string_view c) {
    if (c.size() != 1) return false;
    const unsigned char b = static_cast<unsigned char>(c[0]);
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
           (b >= 0x7B && b <= 0x7E);
}
bool is_ascii_digit(std::string_view c) { return c.size() == 1 && c[0] >= '0' && c[0] <= '9'; }
bool is_ascii_alnum(std::string_view c) {
    return c.size() == 1 && (is_ascii_digit(c) || (c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z'));
}

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return lead >= 0xC0 ? 2 : 1;
}


} // namespace

void MarkdownLine::add(AttributeSet attributes, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t n = std::min(utf8_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        chars_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(n), attributes});
        text_.append(utf8.substr(i, n));
        i += n;
    }
}

void MarkdownLine::write(std::string& out, bool atStart, bool atEnd, bool inCell) const {
    const bool blockStart = atStart && !inCell;
    const std::size_t n = chars_.size();
    std::size_t lead = 0;
    while (lead < n && is_blank(at(lead))) ++lead;
    std::size_t trail = n;
    while (trail > lead && is_blank(at(trail - 1))) --trail;

    // The attributes each character shows: a space those of the nearest
    // other characters on both sides (none at the line's edges).
    std::vector<AttributeSet>& shown = scratch_.shown;
    shown.assign(n, 0);
    {
        AttributeSet left = 0;
        bool seen = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!is_space(at(i))) {
                left = chars_[i].attributes;
                seen = true;
                shown[i] = left;
            } else {
                shown[i] = seen ? left : 0;
            }
        }
        AttributeSet right = 0;
        seen = false;
        for (std::size_t i = n; i-- > 0;) {
            if (!is_space(at(i))) {
                right = chars_[i].attributes;
                seen = true;
            } else {
                shown[i] &= seen ? right : 0;
            }
        }
    }

    // Spans nest: an attribute that ends closes those opened after it, which
    // open again if they go on.
    std::vector<Token>& tokens = scratch_.tokens;
    std::vector<uint8_t>& open = scratch_.open;
    tokens.clear();
    open.clear();
    tokens.reserve(n + 1);
    AttributeSet openSet = 0; // the attributes in `open`
    for (std::size_t i = 0; i <= n; ++i) {
        const AttributeSet target = i < n ? shown[i] : 0;
        // With the same attributes as the character before, nothing closes
        // or opens.
        if (target != openSet) {
            std::size_t keep = 0;
            while (keep < open.size() && (target & (AttributeSet{1} << open[keep])) != 0) ++keep;
            while (open.size() > keep) {
                tokens.push_back({Token::Close, open.back(), true, 0});
                openSet &= ~(AttributeSet{1} << open.back());
                open.pop_back();
            }
            for (uint8_t a = 0; a < std::size(kAttributes); ++a) {
                const AttributeSet bit = AttributeSet{1} << a;
                if ((target & bit) == 0) continue;
                bool isOpen = false;
                for (uint8_t o : open) isOpen = isOpen || o == a;
                if (isOpen) continue;
                tokens.push_back({Token::Open, a, true, 0});
                open.push_back(a);
                openSet |= bit;
            }
        }
        if (i < n) tokens.push_back({Token::Character, 0, false, static_cast<uint32_t>(i)});
    }

    // A delimiter where the span is set off by a space, punctuation or the
    // line's edge on both sides, with no other span's edge next to it.
    auto separates = [&](std::size_t t) {
        if (tokens[t].kind != Token::Character) return false;
        const std::string_view c = at(tokens[t].character);
        return is_blank(c) || is_ascii_punctuation(c);
    };
    std::vector<std::size_t>& openAt = scratch_.openAt;
    openAt.clear();
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t].kind == Token::Open) openAt.push_back(t);
        if (tokens[t].kind != Token::Close) continue;
        const std::size_t o = openAt.back();
        openAt.pop_back();
        if (markup_of(kAttributes[tokens[t].attribute].code).delimiter == nullptr) continue;
        const bool before = o == 0 ? atStart : separates(o - 1);
        const bool after = t + 1 == tokens.size() ? atEnd : separates(t + 1);
        tokens[o].tags = tokens[t].tags = !(before && after);
    }

    // Whether the digits that begin the line, then the character at i and a
    // space or the end, could be read as an ordered list's number.
    auto list_number_end = [&](std::size_t i) {
        if (!blockStart || i == 0 || i > 9 || (at(i) != "." && at(i) != ")")) return false;
        if (i + 1 < n && !is_blank(at(i + 1))) return false;
        for (std::size_t d = 0; d < i; ++d)
            if (!is_ascii_digit(at(d))) return false;
        return true;
    };
    for (const Token& token : tokens) {
        if (token.kind != Token::Character) {
            const Markup m = markup_of(kAttributes[token.attribute].code);
            out += !token.tags ? m.delimiter : token.kind == Token::Open ? m.open : m.close;
            continue;
        }
        const std::size_t i = token.character;
        const std::string_view c = at(i);
        if (i < lead || i >= trail) {
            // Only the outermost need be references: a reader keeps the
            // spaces between a reference and the text.
            if (i == 0 || i + 1 == n) out += c == " " ? "&#32;" : "&#9;";
            else out += c;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(c[0]);
        if (c.size() == 1 && ((b < 0x20 && b != 0x09) || b == 0x7F)) {
            if (b == 0) out += "\uFFFD"; // a reference to 0 is not a character
            else out += fmt::format("&#{};", b);
            continue;
        }
        bool escape = false;
        switch (b) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '|': case '~':
            escape = true;
            break;
        case '&': escape = i + 1 < n && (is_ascii_alnum(at(i + 1)) || at(i + 1) == "#"); break;
        case '#': case '>': case '-': case '+': case '=': escape = blockStart && i == 0; break;
        case '.': case ')': escape = list_number_end(i); break;
        default: break;
        }
        if (escape) out += '\\';
        out += c;
    }
}

} // namespace kq::convert::detail
