/*
 * Builds random English sentences and titles by filling slots in fixed patterns with words drawn
 * from small lists. The constructor converts the vocabulary to code page 437 and splits it once;
 * after that sentence() picks a pattern and hands its capital letters to slot(), while title()
 * puts its parts together directly. The Word views handed out point into lists and patterns held
 * by the Prose object, or at a string literal, so that object must outlive them. Each choice
 * advances the shared Rng, so changing the order of the draws or the length of a list can change
 * what a seed produces.
 */
#include "twgen/prose.h"

#include <sstream>

#include "twgen/cp437.h"

namespace twgen {

namespace {

// Converts the whole text first and splits afterwards. Empty items are dropped, so a doubled
// separator adds no empty word.
std::vector<std::string> words_of(std::string_view utf8, char separator = ' ') {
    std::vector<std::string> out;
    std::string text = to_cp437(utf8);
    std::istringstream in(text);
    for (std::string w; std::getline(in, w, separator);)
        if (!w.empty()) out.push_back(w);
    return out;
}

// Slots: D determiner, A adjective, N noun, V verb with an object, I verb
// without one, P preposition, R adverb, X place, T time, M quantity; other
// items are literal words, and "," "." ";" "?" attach to the word before.
constexpr std::string_view kPatterns[] = {
    "D A N V D N P D N .",
    "P X , D N V D A N .",
    "D N R V D N T .",
    "T , D N P D N I R .",
    "D N V D N , and D N I .",
    "D A N P X I T .",
    "D N V M P D N .",
    "D N I , but D A N V D N .",
    "in X , D N V M T .",
    "D N of D N V D A N P X .",
    "D N R I .",
    "why D N I T remains unclear .",
    "D N V D N ; D N I R .",
    "has D N V D A N P X ?",
};

} // namespace

Prose::Prose(Rng& rng, unsigned accentPercent) : rng_(rng), accentPercent_(accentPercent) {
    // pick() gives each entry the same chance, so repetition is a weight: "the" fills three of the
    // ten entries and comes up about 30 per cent of the time.
    determiners_ = words_of("the the the this that every our their each one");
    // Adjacent literals join with nothing between them, so the space that ends a line is needed:
    // without it "steady" and "heavy" would become one word.
    adjectives_ = words_of(
        "new old quiet narrow annual early late careful modest northern southern costly steady "
        "heavy final brief local wet dry long short second public private empty busy small large "
        "upper lower wooden iron");
    accentedAdjectives_ = words_of("naïve blasé passé soigné outré déclassé");
    nouns_ = words_of(
        "mill harbour council report committee river bridge ledger shipment order warehouse "
        "meeting village winter harvest machine engine letter invoice survey garden railway market "
        "school library account estimate budget workshop season museum factory printer paper "
        "contract schedule figure table chapter proposal visitor customer supplier engineer clerk "
        "director tenant farmer surveyor inspector reservoir pump cottage barn wagon ferry");
    accentedNouns_ = words_of(
        "café façade régime entrée débâcle fiancée rôle naïveté résumé crème soufflé piñata señor "
        "tête-à-tête protégé smörgåsbord jalapeño");
    verbs_ = words_of(
        "approved delivered repaired inspected recorded reviewed ordered replaced measured printed "
        "signed shipped rebuilt checked painted opened closed moved counted sold");
    intransitives_ = words_of("arrived improved recovered began ended rose fell waited continued "
                              "stopped failed returned");
    prepositions_ = words_of("near beside behind under over along across beyond after before "
                             "without");
    adverbs_ = words_of("quickly slowly carefully finally quietly early again twice already gladly "
                        "rarely");
    // Split at bars because an entry may hold spaces: "Holm Weir" must be drawn as one place, and
    // phrase() cuts it into words later.
    places_ = words_of("Port Ellery|Carlisle|York|Fenwick|Caldmoor|Holm Weir|Lyon|Grenoble|Bristol|"
                       "Aberdeen|Leeds|Hull",
                       '|');
    accentedPlaces_ = words_of("Zürich|Köln|Málaga|Bogotá|Göteborg|Besançon|Montréal|Düsseldorf|"
                               "Genève|Orléans|Jönköping|Würzburg|Córdoba|Ålesund|Münster|Brügge",
                               '|');
    times_ = words_of("in March|by the spring|last winter|on 14 June|within a week|during the night|"
                      "before Easter|in 1990|early in the year|after the harvest|"
                      "at the end of April|on Tuesday",
                      '|');
    quantities_ = words_of("twelve crates|forty reams|£1,250|3.5 tonnes|17 per cent|½ mile|"
                           "2,000 sheets|six barrels|±2 mm|¥40,000|ten cases|½ ton",
                           '|');
    titles_ = words_of("Notes on the|Report of the|Minutes of the|Survey of the|Accounts for the|"
                       "Schedule of the|Review of the",
                       '|');
    for (std::string_view p : kPatterns) patterns_.push_back(words_of(p));
}

// Draws twice, first for the list and then for the entry, even when the chance is 0 and the
// accented list cannot be chosen.
std::string_view Prose::from(const List& plain, const List& accented) {
    return rng_.percent(accentPercent_) ? pick(accented) : pick(plain);
}

void Prose::phrase(std::string_view text, std::vector<Word>& words) {
    size_t start = 0;
    // When no space is left the end of the text serves as one, which puts start past the size and
    // ends the loop: in "on 14 June" (10 characters) the cuts fall at 2, 5 and 10, and start ends
    // at 11.
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string_view::npos) space = text.size();
        words.push_back({text.substr(start, space - start)});
        start = space + 1;
    }
}

void Prose::slot(char kind, std::vector<Word>& words) {
    switch (kind) {
    case 'D': words.push_back({pick(determiners_)}); break;
    case 'A': words.push_back({from(adjectives_, accentedAdjectives_)}); break;
    case 'N': words.push_back({noun()}); break;
    case 'V': words.push_back({pick(verbs_)}); break;
    case 'I': words.push_back({pick(intransitives_)}); break;
    case 'P': words.push_back({pick(prepositions_)}); break;
    case 'R': words.push_back({pick(adverbs_)}); break;
    case 'X': phrase(place(), words); break;
    case 'T': phrase(pick(times_), words); break;
    // Takes any other letter too, so a new slot letter needs its own case above or it comes out as
    // a quantity.
    default: phrase(pick(quantities_), words); break; // 'M'
    }
}

void Prose::sentence(std::vector<Word>& words) {
    words.clear();
    const auto& pattern = patterns_[rng_.below(static_cast<uint32_t>(patterns_.size()))];
    for (const std::string& item : pattern) {
        // Needs a word before it, so no pattern may begin with punctuation. After a phrase the
        // mark lands on its last word: with "Holm Weir" for X in "P X ," the comma goes to "Weir".
        if (item.size() == 1 && (item[0] == ',' || item[0] == '.' || item[0] == ';' || item[0] == '?')) {
            words.back().punctuation = item[0];
        } else if (item.size() == 1 && item[0] >= 'A' && item[0] <= 'Z') {
            // A lone capital is taken as a slot, so a pattern cannot hold "I" or "A" as a literal
            // word.
            slot(item[0], words);
        } else {
            words.push_back({item});
        }
    }
}

// The shortest title is an opening and a noun, "Survey of the mill"; with both optional parts it
// reads "Survey of the old mill at Holm Weir".
void Prose::title(std::vector<Word>& words) {
    words.clear();
    phrase(pick(titles_), words);
    if (rng_.percent(50)) words.push_back({from(adjectives_, accentedAdjectives_)});
    words.push_back({noun()});
    if (rng_.percent(40)) {
        words.push_back({"at"});
        phrase(place(), words);
    }
}

} // namespace twgen
