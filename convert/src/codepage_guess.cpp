// A letter-context model: each high byte is scored by what it makes in a
// page beside the letters around it. Text of that era puts accented letters
// inside words; box-drawing and block characters, Greek and mathematical
// signs, and bytes a page leaves undefined stand between words if anywhere.
// The measurements behind the scores are in docs/identification.md.
#include "codepage_guess.h"

#include <array>
#include <cstdint>
#include <vector>

#include "codepage.h"
#include "kq/convert.h"

namespace kq::convert::detail {

namespace {

enum class Kind : uint8_t { Lower, Upper, Foreign, Sign, Other };

// The code point of a character's UTF-8 form (one to three bytes).
char32_t code_point(const CodePage::Utf8& e) {
    const auto b = [&](int i) { return char32_t(static_cast<unsigned char>(e.bytes[i])); };
    if (e.size == 1) return b(0);
    if (e.size == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

Kind kind_of(char32_t c) {
    if (c >= 'a' && c <= 'z') return Kind::Lower;
    if (c >= 'A' && c <= 'Z') return Kind::Upper;
    if (c == 0xA0) return Kind::Other;             // a hard space between words
    if (c == 0xD7 || c == 0xF7) return Kind::Sign; // multiplication and division signs
    if (c >= 0xDF && c <= 0xFF) return Kind::Lower;
    if (c >= 0xC0 && c <= 0xDE) return Kind::Upper;
    if (c >= 0x100 && c <= 0x17F) return (c & 1) != 0 || c == 0x131 ? Kind::Lower : Kind::Upper;
    if (c == 0x178) return Kind::Upper;
    // Greek letters, box drawing and blocks, mathematical signs, U+FFFD.
    if ((c >= 0x370 && c <= 0x3FF) || (c >= 0x2200 && c <= 0x25FF) || c == 0xFFFD) return Kind::Foreign;
    if (c >= 0x80) return Kind::Sign;
    return Kind::Other;
}

bool letter(Kind k) { return k == Kind::Lower || k == Kind::Upper; }

// Each byte's kind in one page.
using Kinds = std::array<Kind, 256>;

std::vector<Kinds> page_kinds() {
    std::vector<Kinds> all;
    for (const int number : codepages()) {
        const CodePage page = *CodePage::find(number);
        Kinds kinds{};
        for (unsigned b = 0; b < 256; ++b) kinds[b] = kind_of(code_point(page.encoded(uint16_t(b))));
        all.push_back(kinds);
    }
    return all;
}

// A high byte's score beside the kinds of the ASCII bytes around it; 0 away
// from letters, where nothing is told.
int score(Kind self, Kind before, Kind after) {
    if (!letter(before) && !letter(after)) return 0;
    switch (self) {
    case Kind::Lower: return 2;
    case Kind::Upper: return before == Kind::Lower ? -1 : 2; // a capital inside a lowercase word
    case Kind::Foreign: return -3;
    case Kind::Sign: return -1;
    case Kind::Other: break;
    }
    return 0;
}

long page_score(const Kinds& kinds, std::string_view sample) {
    long total = 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sample[i]); };
    // The context is the ASCII letters beside a high byte: a run of high
    // bytes (a ruled line of box-drawing characters) tells nothing of itself.
    const auto neighbour = [&](std::size_t i) { return byte(i) < 0x80 ? kinds[byte(i)] : Kind::Other; };
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (byte(i) < 0x80) continue;
        total += score(kinds[byte(i)], i > 0 ? neighbour(i - 1) : Kind::Other,
                       i + 1 < sample.size() ? neighbour(i + 1) : Kind::Other);
    }
    return total;
}

// How far another page must score above the first to be taken: more than
// one letter's worth, so that a lone byte (a hard space written as 0xFF)
// does not turn a document's page.
constexpr long kMargin = 3;

} // namespace

int guess_codepage(std::string_view sample) {
    static const std::vector<Kinds> kinds = page_kinds();
    const auto pages = codepages();
    std::size_t best = 0;
    long bestScore = page_score(kinds[0], sample);
    for (std::size_t i = 1; i < pages.size(); ++i) {
        const long s = page_score(kinds[i], sample);
        if (s > bestScore) {
            best = i;
            bestScore = s;
        }
    }
    return bestScore - page_score(kinds[0], sample) > kMargin ? pages[best] : pages[0];
}

} // namespace kq::convert::detail
