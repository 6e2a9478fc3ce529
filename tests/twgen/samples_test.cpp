// The committed samples are what twgen --sample writes, and each shows what
// samples/README.md says it shows when the module decodes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "memory_service.h"
#include "test_document.h"
#include "twgen/samples.h"

namespace twgentest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Compares the samples built into twgen with the committed files byte for byte, then decodes them
// and looks for particular calls in what the recorder saw. decoded() takes the built-in bytes, not
// the files, so the first test is what ties the files to the results of the others. Expected calls
// are whole recorded lines, matched exactly by count() or Contains.
std::string committed(std::string_view name) {
    std::ifstream in(std::string(KQ_SAMPLES_DIR) + "/" + std::string(name) + ".tw", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> decoded(std::string_view name) {
    kqtest::TestDocument d(twgen::sample_document(name));
    EXPECT_EQ(d.read(), 0) << name;
    return d.recorder().calls;
}

size_t count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

TEST(Samples, CommittedFilesAreWhatTwgenWrites) {
    // ElementsAre also fixes the order and the number, so a new sample must be added here.
    EXPECT_THAT(twgen::sample_names(), ElementsAre("letter", "report", "tables"));
    for (std::string_view name : twgen::sample_names()) {
        SCOPED_TRACE(name);
        const std::string bytes = twgen::sample_document(name);
        EXPECT_EQ(committed(name), bytes) << "run: twgen --sample " << name << " -o samples/" << name << ".tw";
        EXPECT_EQ(bytes.back(), '\x1A');
    }
}

TEST(Samples, EachDecodesToTheLineThatEndsItsText) {
    for (std::string_view name : twgen::sample_names()) {
        SCOPED_TRACE(name);
        const auto calls = decoded(name);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "break 2 0");
        // Being last is not enough: a second one earlier would mean that the text had been ended
        // twice.
        EXPECT_EQ(count(calls, "break 2 0"), 1u);
    }
}

TEST(Samples, LetterSwitchesEveryAttributeOnAndOff) {
    const auto calls = decoded("letter");
    for (int code : {2, 4, 8, 10, 11, 12}) {
        SCOPED_TRACE(code);
        const size_t on = count(calls, "format 8 " + std::to_string(code) + " 1 0");
        EXPECT_GE(on, 1u);
        // Equal counts mean that each attribute switched on is also switched off, however often
        // the letter uses it.
        EXPECT_EQ(count(calls, "format 8 " + std::to_string(code) + " 0 0"), on);
    }
    EXPECT_THAT(calls, Contains("fontsize 14"));
    EXPECT_THAT(calls, Contains("char 130")); // é in code page 437
    EXPECT_THAT(calls, Contains("format 12 4 0 0")); // the justified layout
}

TEST(Samples, ReportHasHeadersFootersPagesAndAHangingList) {
    const auto calls = decoded("report");
    EXPECT_EQ(count(calls, "special 4"), 2u);      // two ..PAGE lines
    EXPECT_THAT(calls, Contains("format 12 3 0 0")); // ..HEAD1OC: centred
    EXPECT_THAT(calls, Contains("format 12 2 0 0")); // ..FOOT1OR: right
    // Three items hung at the list layout's tab stop, 576 twips in.
    EXPECT_EQ(count(calls, "format 13 2592 1440 2016"), 3u);
    EXPECT_EQ(count(calls, "tabstop 4 46 0 5760"), 1u); // the figures' first decimal stop
}

TEST(Samples, TablesUseEveryKindOfTabStopAndBothSwitchKeywords) {
    const auto calls = decoded("tables");
    // The ruler's two digits are hexadecimal columns of 144 twips: "<24;" is column 36, and 36 *
    // 144 = 5184. For the decimal kinds the second number is the character aligned on, 46 for a
    // full stop and 44 for a comma.
    EXPECT_THAT(calls, Contains("tabstop 2 0 0 5184"));  // "<24;"
    EXPECT_THAT(calls, Contains("tabstop 3 0 0 5760"));  // "!28;"
    EXPECT_THAT(calls, Contains("tabstop 4 46 0 7344")); // ".33;"
    EXPECT_THAT(calls, Contains("tabstop 4 44 0 6912")); // ",30;"
    EXPECT_EQ(count(calls, "format 21 0 0 0"), 9u); // the first layout and eight switch lines
    // The margin 1440 plus the tab stop's 576 gives 2016, and another 576 gives 2592.
    EXPECT_EQ(count(calls, "format 13 2592 1440 2016"), 4u);
    EXPECT_THAT(calls, Contains("fontsize 16"));
}

} // namespace
} // namespace twgentest
