// The code page guessed per document (Options::codepage auto): prose with
// accented words, written in each known page through the library's own
// tables inverted, must read as it was written.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "convert_helper.h"

namespace kqtest {
namespace {

// Measures how often the automatic page choice reads prose correctly. For a page the library
// lists, the high bytes are converted once and the result is turned round into a lookup from UTF-8
// text to byte. Accented words are encoded with it, mixed at random with plain ones into small
// documents, and each document is converted twice, guessing and with the page given; the two texts
// should agree. A second test pins the page reported for short fixed bodies.
struct Language {
    const char* name;
    std::vector<std::string> accented; // UTF-8, typed here
};

// Built on the first call and returned by reference from then on. A new language needs at least
// twelve words that each listed page can write, or the test stops there.
const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"French", {"été", "école", "élève", "déjà", "très", "père", "mère", "frère", "où", "garçon",
                    "français", "leçon", "fête", "forêt", "tête", "même", "être", "côté", "hôtel", "Noël",
                    "naïve", "août", "goût", "sûr", "crème", "première", "réunion", "Élodie"}},
        {"German", {"über", "für", "Mädchen", "schön", "Größe", "Straße", "müssen", "können", "Bücher",
                    "Käse", "Äpfel", "Öl", "Übung", "fünf", "Brücke", "grün", "hören", "später", "Fußball",
                    "Tür", "Mütter", "Häuser", "wäre", "möchte", "natürlich"}},
        {"Spanish", {"año", "niño", "mañana", "señor", "España", "corazón", "canción", "qué", "está",
                     "después", "también", "música", "árbol", "lápiz", "fácil", "difícil", "útil", "jamás",
                     "pequeño", "sueño", "montaña", "avión", "último", "Perú", "pingüino", "Ángel"}},
        {"Portuguese", {"não", "são", "pão", "irmã", "coração", "ação", "lições", "mãe", "órgão", "você",
                        "português", "também", "está", "água", "época", "família", "saúde", "três", "avô",
                        "avó", "difícil", "último", "põe", "ônibus", "açúcar", "informação", "João"}},
        {"Scandinavian", {"søster", "København", "blåbær", "være", "sjø", "år", "på", "både", "hjärta",
                          "söt", "förstå", "människa", "språk", "räksmörgås", "kärlek", "höst", "fjäll",
                          "smørbrød", "æble", "øl", "gå", "nær", "høj", "dør", "Ålesund", "Malmö", "Århus"}},
    };
    return all;
}

const char* const kPlainWords[] = {"and", "the", "with", "of", "in", "for", "a", "on", "to", "from",
                                   "le", "la", "und", "der", "el", "de", "o", "og", "i", "en"};

std::string text_options_output(const std::string& doc, int codepage, Result* result = nullptr) {
    Options o = options_for(Format::Text);
    o.codepage = codepage;
    return convert_bytes(doc, o, result);
}

// A page's bytes 0x80 to 0xFF by the UTF-8 text they convert to.
std::map<std::string, char> inverted_page(int codepage) {
    // Each high byte is followed by a space so that the converted text can be cut at the spaces
    // again. This holds only while no byte converts to text containing an ASCII space; one that
    // did would shift the entries after it.
    std::string body;
    for (int b = 0x80; b <= 0xFF; ++b) body += std::string(1, char(b)) + " ";
    const std::string text = text_options_output(tw_document(body), codepage);
    std::map<std::string, char> bytes;
    std::size_t at = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::size_t end = text.find(' ', at);
        // emplace keeps the first entry, so if two bytes convert to the same text the lower byte
        // stands for it.
        bytes.emplace(text.substr(at, end - at), char(b));
        at = end + 1;
    }
    return bytes;
}

// A word in the page's bytes; nothing when it has a letter the page lacks.
std::optional<std::string> encoded(const std::string& word, const std::map<std::string, char>& page) {
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        const auto c = static_cast<unsigned char>(word[i]);
        // The lead byte gives the length of the UTF-8 sequence: in "été", 0xC3 gives 2 and then
        // 't' gives 1. Four-byte sequences are not covered, so words must keep to characters below
        // U+10000.
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
        const std::string ch = word.substr(i, n);
        i += n;
        if (n == 1) {
            out += ch;
            continue;
        }
        const auto found = page.find(ch);
        if (found == page.end()) return std::nullopt;
        out += found->second;
    }
    return out;
}

// Paragraphs of plain words with twenty to forty accented ones among them.
std::string prose_document(const std::vector<std::string>& accented, std::mt19937& random) {
    std::string body;
    const int words = 20 + int(random() % 21);
    for (int i = 0; i < words; ++i) {
        for (int plain = int(random() % 4); plain > 0; --plain)
            body += std::string(kPlainWords[random() % std::size(kPlainWords)]) + " ";
        body += accented[random() % accented.size()];
        body += i % 8 == 7 ? ".\x14\r\n" : " ";
    }
    // The loop ends a paragraph after each eighth accented word (i = 7, 15, ...). This last end
    // closes what is left over; with exactly 24 words nothing is, and it adds an empty paragraph.
    return tw_document(body + "\x14\r\n");
}

constexpr int kDocumentsEach = 200;

class ProseInEveryPage : public ::testing::TestWithParam<int> {};

TEST_P(ProseInEveryPage, ReadsAsWrittenInNinetyNinePercentOfEachLanguage) {
    const int codepage = GetParam();
    const std::map<std::string, char> page = inverted_page(codepage);
    for (const Language& language : languages()) {
        std::vector<std::string> words;
        for (const std::string& w : language.accented)
            if (std::optional<std::string> e = encoded(w, page)) words.push_back(*e);
        ASSERT_GE(words.size(), 12u) << language.name << " in " << codepage;
        // Seeded with the page number, so a failure comes back with the same documents; the engine
        // starts afresh for each language.
        std::mt19937 random{unsigned(codepage)};
        int right = 0;
        for (int i = 0; i < kDocumentsEach; ++i) {
            const std::string doc = prose_document(words, random);
            Result guessed;
            const std::string text = text_options_output(doc, kq::convert::kCodepageAuto, &guessed);
            ASSERT_TRUE(guessed.metadata.codepageDetected);
            // The reference is the conversion with the true page, not the words themselves, so
            // guessing another page still counts as right when it reads this document the same.
            if (text == text_options_output(doc, codepage)) ++right;
        }
        // In whole numbers: 200 * 99 = 19800, so 198 right passes and 197 (19700) fails.
        EXPECT_GE(right * 100, kDocumentsEach * 99)
            << language.name << " in " << codepage << ": " << right << " of " << kDocumentsEach;
        std::printf("%-12s in %4d (%zu accented words): %d of %d read as written\n", language.name, codepage,
                    words.size(), right, kDocumentsEach);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ProseInEveryPage, ::testing::ValuesIn(std::vector<int>(
                                                      kq::convert::codepages().begin(), kq::convert::codepages().end())));

// What every document gets: the first page without high bytes or when the
// pages agree, the page given when one is, and a lone hard space does not
// turn a document.
TEST(CodepageGuess, FirstPageUnlessTheBytesTellOtherwise) {
    // Some literals are split because a hex escape takes in all the hex digits that follow it:
    // joined to "\xff", the f of "final" would become part of the escape.
    struct Case {
        const char* what;
        std::string body;
        int given;
        int reported;
        bool detected;
    } cases[] = {
        {"no high bytes", "plain words only\x14\r\n", 0, 437, true},
        {"bytes the pages agree on read alike", "caf\x82 cr\x8a" "me\x14\r\n", 0, 437, true},
        {"a lone hard space", "their\xff" "final word\x14\r\n", 0, 437, true},
        {"a ruled line of box drawing", "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\x14\r\n", 0, 437, true},
        {"Windows prose", "caf\xe9 cr\xe8me d\xe9j\xe0 \xe9t\xe9 \xe9l\xe8ve\x14\r\n", 0, 1252, true},
        {"DOS Portuguese", "n\xc6o p\xc6o m\xc6" "e irm\xc6 li\x87\xe4" "es\x14\r\n", 0, 850, true},
        {"a page given is kept", "caf\xe9 cr\xe8me d\xe9j\xe0 \xe9t\xe9\x14\r\n", 437, 437, false},
    };
    for (const Case& c : cases) {
        Result r;
        // Only the metadata matters here, so the returned text is dropped. A given of 0 is
        // reported as detected, while the last case, close to the Windows one in its bytes, keeps
        // 437 because that page was given.
        text_options_output(tw_document(c.body), c.given, &r);
        EXPECT_EQ(r.metadata.codepage, c.reported) << c.what;
        EXPECT_EQ(r.metadata.codepageDetected, c.detected) << c.what;
    }
}

} // namespace
} // namespace kqtest
