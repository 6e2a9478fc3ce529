// Generated documents through the module, as a host reads them: each
// decodes to the line that ends its text body, and each layout switch line
// applies the layout the table defines for its number, in every window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/output_routines.h"
#include "memory_service.h"
#include "test_document.h"
#include "twgen/layouts.h"
#include "twgen_test_support.h"

namespace twgentest {
namespace {

using kqtest::TestDocument;

// A SoPutChar that records the character, takes the reading position at the
// third character and puts the document back there at the tenth, from inside
// the call, the way a host may return to a position at any point.
struct Rewinder {
    TestDocument* doc = nullptr;
    int chars = 0;
    int32_t mark = 0;
    std::string text;
};
Rewinder* g_rewinder = nullptr;

int32_t rewinding_char(uint16_t ch, void*, void*) {
    Rewinder& r = *g_rewinder;
    r.text.push_back(static_cast<char>(ch));
    ++r.chars;
    if (r.chars == 3) {
        r.doc->tell();
        std::memcpy(&r.mark, r.doc->proc(), sizeof r.mark); // savedPos leads the saved state
    }
    if (r.chars == 10) {
        std::memcpy(r.doc->proc(), &r.mark, sizeof r.mark);
        r.doc->seek();
    }
    return 0;
}

// The tab lists the host receives, one per layout applied, in order.
std::vector<std::vector<std::string>> tab_lists(const std::vector<std::string>& calls) {
    std::vector<std::vector<std::string>> lists;
    bool inList = false;
    for (const std::string& c : calls) {
        if (c == "format 21 0 0 0") {
            lists.emplace_back();
            inList = true;
        } else if (c == "format 23 0 0 0") {
            inList = false;
        } else if (inList) {
            lists.back().push_back(c);
        }
    }
    return lists;
}

void expect_decodes_to_the_end(const std::string& doc, uint32_t maxRead) {
    TestDocument d(doc);
    d.file().maxRead = maxRead;
    d.file().recordCalls = false;
    EXPECT_EQ(d.read(), 0); // the text body ended at its last line, not at the end of input
    const auto& calls = d.recorder().calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "break 2 0");
    EXPECT_EQ(d.recorder().userMismatches, 0);
}

TEST(GeneratedDocuments, DecodeToTheEndOfTheirTextForEveryMix) {
    for (const char* mix : {"default", "prose", "tables", "layouts", "plain"}) {
        for (uint64_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(mix) + " seed " + std::to_string(seed));
            expect_decodes_to_the_end(generated(generator_options(120000, seed, mix)), 0);
        }
    }
}

TEST(GeneratedDocuments, DecodeTheSameWhateverTheHostReadSize) {
    const std::string doc = generated(generator_options(60000, 3, "default"));
    const auto whole = kqtest::decode_calls(doc);
    for (uint32_t maxRead : {1u, 7u, 1000u}) {
        SCOPED_TRACE(maxRead);
        EXPECT_EQ(kqtest::decode_calls(doc, maxRead), whole);
    }
}

TEST(GeneratedDocuments, EachSwitchLineAppliesItsLayoutInEveryWindow) {
    const uint64_t seed = 21;
    twgen::GenStats stats;
    const std::string doc = generated(generator_options(400000, seed, "layouts", 996), &stats);
    ASSERT_EQ(stats.windowsUsed, 0x1Fu);
    const std::vector<int> numbers = switch_numbers(doc);
    ASSERT_EQ(numbers.size(), stats.switchLines);

    const auto lists = tab_lists(kqtest::decode_calls(doc));
    // The first read applies layout 1, then one list for each switch line.
    ASSERT_EQ(lists.size(), numbers.size() + 1);
    EXPECT_EQ(lists[0], tab_lines(twgen::generated_layout(seed, 1).def.ruler));
    for (size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(lists[i + 1], tab_lines(twgen::generated_layout(seed, numbers[i]).def.ruler))
            << "switch line " << i << " to layout " << numbers[i];
    }
}

TEST(Decoding, ARoutineThatMovesTheStreamMidTextHasTheTextGoOnFromThere) {
    TestDocument d(generated(generator_options(0, 1, "plain", 1)).replace(0, 0, "ABCDEFGHIJKLMNOP\x14\r\n"));
    Rewinder r;
    r.doc = &d;
    g_rewinder = &r;
    kqtest::TwModule::get().setSoRtn(SO_PUTCHAR, reinterpret_cast<void*>(rewinding_char), d.proc());
    EXPECT_EQ(d.read(), 0);
    g_rewinder = nullptr;
    EXPECT_TRUE(r.text.starts_with("ABCDEFGHIJDEFGHIJKLMNOP")) << r.text;
}

TEST(GeneratedDocuments, TheTextReachesTheHostAndTheTableDoesNot) {
    const std::string doc = generated(generator_options(80000, 8, "plain", 3));
    std::string text;
    for (const std::string& c : kqtest::decode_calls(doc))
        if (c.starts_with("char ")) text.push_back(static_cast<char>(std::stoi(c.substr(5))));
    // Plain text comes through with its line ends as spaces.
    const size_t start = doc.find_first_not_of(' '); // leading spaces become indentation
    const std::string firstWords = doc.substr(start, doc.find_first_of("\r\x14") - start);
    ASSERT_GT(firstWords.size(), 20u);
    EXPECT_TRUE(text.starts_with(firstWords)) << firstWords;
    EXPECT_EQ(text.find("LYT"), std::string::npos);
    EXPECT_EQ(text.find(";MR"), std::string::npos);
}

} // namespace
} // namespace twgentest
