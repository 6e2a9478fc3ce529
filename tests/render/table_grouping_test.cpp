// The table grouping's decisions, paragraph by paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paragraph_model.h"
#include "table_grouping.h"

namespace {

using kq::convert::detail::Layout;
using kq::convert::detail::TableGrouping;
using G = TableGrouping;

// The test compares whole lists, so actions needs exactly as many entries as events has letters.
struct GroupingSteps {
    const char* name;
    std::string events;            // r a possible row, p another paragraph, s a break of the run
    std::vector<unsigned> actions; // one per event
};

// GoogleTest finds this by argument-dependent lookup and then shows a case by its name, not by its
// bytes.
void PrintTo(const GroupingSteps& c, std::ostream* os) { *os << c.name; }

class Steps : public testing::TestWithParam<GroupingSteps> {};

TEST_P(Steps, DecideEachParagraph) {
    TableGrouping grouping;
    std::vector<unsigned> actions;
    // One grouping takes all the letters in order, because an answer depends on what came before:
    // the same r is held at first and is a table row later.
    for (char e : GetParam().events)
        actions.push_back(e == 's' ? grouping.settle() : grouping.paragraph(e == 'r'));
    EXPECT_EQ(actions, GetParam().actions);
}

// The actions are flags joined with |. In "rrr" one row is no table yet, so the first is held; the
// second opens the table with the held row and adds itself; the third is just a row. A paragraph
// after that closes the table, while after a single r it first releases the held row.
INSTANTIATE_TEST_SUITE_P(
    Grouping, Steps,
    testing::Values(
        GroupingSteps{"AParagraphIsWritten", "pp", {G::Paragraph, G::Paragraph}},
        GroupingSteps{"APossibleRowIsHeld", "r", {G::Hold}},
        GroupingSteps{"TheSecondRowOpensTheTable", "rrr", {G::Hold, G::OpenWithHeld | G::Row, G::Row}},
        GroupingSteps{"AParagraphAfterOneRowWritesItAsAParagraph", "rp",
                      {G::Hold, G::HeldAsParagraph | G::Paragraph}},
        GroupingSteps{"AParagraphClosesTheTable", "rrpr",
                      {G::Hold, G::OpenWithHeld | G::Row, G::CloseTable | G::Paragraph, G::Hold}},
        GroupingSteps{"ABreakClosesTheTable", "rrsrr",
                      {G::Hold, G::OpenWithHeld | G::Row, G::CloseTable, G::Hold, G::OpenWithHeld | G::Row}},
        GroupingSteps{"ABreakWritesTheHeldRow", "rs", {G::Hold, G::HeldAsParagraph}},
        GroupingSteps{"ABreakWithNothingHeldDoesNothing", "ps", {G::Paragraph, 0}}),
    [](const testing::TestParamInfo<GroupingSteps>& c) { return std::string(c.param.name); });

// Neither condition is enough alone: one tab with a stop fails, and so do five tabs without one.
TEST(Grouping, ARowNeedsTwoTabsAndALayoutWithTabStops) {
    Layout withStops;
    withStops.tabs.push_back({1, 0, 0, 720});
    EXPECT_TRUE(kq::convert::detail::may_be_row(2, withStops));
    EXPECT_FALSE(kq::convert::detail::may_be_row(1, withStops));
    EXPECT_FALSE(kq::convert::detail::may_be_row(5, Layout{}));
}

// b is copied from a again before each later change, so each refusal rests on a single difference.
TEST(Grouping, TheSameLayoutIsAllButItsNumber) {
    Layout a;
    a.tabs.push_back({4, '.', 0, 1440});
    Layout b = a;
    EXPECT_TRUE(kq::convert::detail::same_layout(a, b));
    b.tabs[0].alignChar = ',';
    EXPECT_FALSE(kq::convert::detail::same_layout(a, b));
    b = a;
    b.spacing = 240;
    EXPECT_FALSE(kq::convert::detail::same_layout(a, b));
    b = a;
    b.tabs.push_back({1, 0, 0, 2000});
    EXPECT_FALSE(kq::convert::detail::same_layout(a, b));
}

} // namespace
