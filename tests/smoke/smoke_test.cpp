// A whole document through the module as a host loads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "doc_builder.h"
#include "memory_service.h"
#include "test_document.h"

namespace kqtest {
namespace {

using ::testing::ElementsAre;

// The two \x12 bytes in the body switch one attribute on and off again: they come out as format 8
// 2 1 0 before char 33 and format 8 2 0 0 after it.
TEST(Smoke, LetterWithOneLayoutDecodesToTheEndOfTheText) {
    std::string doc = tw_document("Hi\x12!\x12\n",
                                  {{1, "\\0B;/55;+14;#05;", "FJt;LD6;TS12;RP1;"}});
    TestDocument d(doc);
    EXPECT_EQ(d.read(), 0);
    EXPECT_THAT(d.recorder().calls,
                ElementsAre("format 13 1440 0 2160", "format 12 4 0 0", "fontsize 12",
                            "spacing 3 480 0 0", "format 21 0 0 0", "tabstop 1 0 0 2880",
                            "format 23 0 0 0", "format 12 1 0 0", "fontsize 12",
                            "format 12 1 0 0", "spacing 3 480 0 0", "char 72", "char 105",
                            "format 8 2 1 0", "char 33", "format 8 2 0 0", "char 32",
                            "break 2 0"));
    EXPECT_EQ(d.recorder().userMismatches, 0);
    // Checked while d is still in scope, because the record taken from the memory service is held
    // only as long as the document is open.
    EXPECT_GT(memory_service().live, 0u);
}

} // namespace
} // namespace kqtest
