// Sentences for generated documents: simple patterns over a small English
// vocabulary, with place names and loan words that carry accents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "twgen/rng.h"

namespace twgen {

struct Word {
    std::string_view text; // code page 437 bytes
    char punctuation = 0;  // ',' '.' ';' '?' or 0, written right after the word
};

class Prose {
public:
    // accentPercent: the chance that a noun, adjective or place is taken from
    // the words with accented letters.
    Prose(Rng& rng, unsigned accentPercent);

    // Replaces words with one sentence; the caller capitalises the first.
    void sentence(std::vector<Word>& words);
    // A few capitalised-looking words for a title, without punctuation.
    void title(std::vector<Word>& words);

    std::string_view noun() { return from(nouns_, accentedNouns_); }
    std::string_view place() { return from(places_, accentedPlaces_); }

private:
    using List = std::vector<std::string>;
    std::string_view from(const List& plain, const List& accented);
    std::string_view pick(const List& list) { return list[rng_.below(static_cast<uint32_t>(list.size()))]; }
    void slot(char kind, std::vector<Word>& words);
    void phrase(std::string_view text, std::vector<Word>& words);

    Rng& rng_;
    unsigned accentPercent_;
    List determiners_, adjectives_, accentedAdjectives_, nouns_, accentedNouns_, verbs_,
        intransitives_, prepositions_, adverbs_, places_, accentedPlaces_, times_, quantities_,
        titles_;
    std::vector<std::vector<std::string>> patterns_;
};

} // namespace twgen
