// Which lines the HTML renderer makes a table of, and the table's cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_helper.h"

namespace {

using kqtest::para;

// Each table of an HTML output as the number of cells of each row.
std::vector<std::vector<int>> tables_of(const std::string& html) {
    std::vector<std::vector<int>> tables;
    // The tags are searched without their closing bracket where attributes may follow, as in an
    // aligned cell; at + 1 steps past the match just handled.
    for (std::size_t at = html.find("<table"); at != std::string::npos;
         at = html.find("<table", at + 1)) {
        const std::size_t end = html.find("</table>", at);
        std::vector<int> rows;
        // npos is the largest size_t, so a search that finds no further row also fails row < end
        // and stops the loop.
        for (std::size_t row = html.find("<tr>", at); row < end; row = html.find("<tr>", row + 1)) {
            const std::size_t rowEnd = html.find("</tr>", row);
            int cells = 0;
            for (std::size_t c = html.find("<td", row); c < rowEnd; c = html.find("<td", c + 1)) ++cells;
            rows.push_back(cells);
        }
        tables.push_back(rows);
    }
    return tables;
}

std::string html_of(const std::string& body, bool tables = true) {
    return kqtest::convert_body_as(kq::convert::Format::Html, body, tables);
}

// tables holds one inner list per table with the cells of each row: {{4, 4}} is one table of two
// rows, {} is no table.
struct GroupingCase {
    const char* name;
    std::string body;
    std::vector<std::vector<int>> tables;
};

void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

class Grouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(Grouping, MakesTheTablesOfTheTabLines) {
    EXPECT_EQ(tables_of(html_of(GetParam().body)), GetParam().tables);
}

// Each line begins with a tab, so its first cell is empty and its three tabs give four cells.
const std::string kTwoRows = para("\tA\tB\tC") + para("\tD\tE\tF");

// A row has one cell more than it has tabs, so the lines with 2, 4 and 2 tabs give {3, 5, 3}.
// Whatever stands between two pairs of rows splits them into two tables; between two single rows
// it leaves each one alone, and neither becomes a table.
INSTANTIATE_TEST_SUITE_P(
    Lines, Grouping,
    testing::Values(
        GroupingCase{"TwoTabLinesAreATable", "..LAYOUT002\r\n" + kTwoRows, {{4, 4}}},
        GroupingCase{"TheTextBeforeTheFirstTabIsTheFirstCell",
                     "..LAYOUT002\r\n" + para("x\ty\tz") + para("u\tv\tw"), {{3, 3}}},
        GroupingCase{"RowsMayDifferInFields",
                     "..LAYOUT002\r\n" + para("\tA\tB") + para("\tC\tD\tE\tF") + para("a\tb\tc"),
                     {{3, 5, 3}}},
        GroupingCase{"OneTabLineIsNoTable", "..LAYOUT002\r\n" + para("\tA\tB\tC"), {}},
        GroupingCase{"LinesWithOneTabStayParagraphs",
                     "..LAYOUT002\r\n" + para("1.\tone") + para("2.\ttwo"), {}},
        GroupingCase{"AOneTabLineEndsTheTable",
                     "..LAYOUT002\r\n" + kTwoRows + para("3.\tthree") + kTwoRows, {{4, 4}, {4, 4}}},
        GroupingCase{"AnEmptyLineEndsTheTable",
                     "..LAYOUT002\r\n" + kTwoRows + para("") + kTwoRows, {{4, 4}, {4, 4}}},
        GroupingCase{"ALayoutWithoutTabStopsHasNoTables", "..LAYOUT006\r\n" + kTwoRows, {}},
        GroupingCase{"ALayoutApplicationEndsTheTable",
                     "..LAYOUT002\r\n" + kTwoRows + "..LAYOUT003\r\n" + kTwoRows,
                     {{4, 4}, {4, 4}}},
        GroupingCase{"OneRowUnderEachOfTwoLayoutsIsNoTable",
                     "..LAYOUT002\r\n" + para("\tA\tB\tC") + "..LAYOUT003\r\n" + para("\tD\tE\tF"),
                     {}},
        GroupingCase{"APageEndsTheTable",
                     "..LAYOUT002\r\n" + kTwoRows + "..PAGE\r\n" + kTwoRows, {{4, 4}, {4, 4}}}),
    [](const testing::TestParamInfo<GroupingCase>& c) { return std::string(c.param.name); });

// Without tables the tab characters stay in the text and the stops go into data-tab-stops. The
// stops of layout 2, hex 02, 0A and 14, come out as 14.4, 72 and 144pt, which is 7.2pt for each
// unit.
TEST(Tables, NoTablesKeepsEveryLineAParagraph) {
    const std::string html = html_of("..LAYOUT002\r\n" + kTwoRows, false);
    EXPECT_EQ(html.find("<table"), std::string::npos);
    EXPECT_NE(html.find("<p style=\"text-align:left;margin-left:72pt;margin-right:72pt;line-height:12pt;"
                        "font-size:10pt\" data-tab-stops=\"left:14.4pt left:72pt right:144pt\">\tA\tB\tC</p>"),
              std::string::npos);
}

// The text before the first tab belongs to no stop, so A, B and C take the first, second and third
// stop of layout 3. Left alignment is written as a cell without a style.
TEST(Tables, EachFieldIsAlignedByItsStop) {
    const std::string html = html_of("..LAYOUT003\r\n" + kTwoRows);
    EXPECT_NE(html.find("<tr><td></td><td>A</td><td style=\"text-align:center\">B</td>"
                        "<td style=\"text-align:right\">C</td></tr>"),
              std::string::npos)
        << html;
}

// Layout 2 has three stops, so D, the fourth field, finds none and gets a plain cell. The second
// line is needed because one row alone would stay a paragraph.
TEST(Tables, AFieldPastTheLastStopIsLeftAligned) {
    const std::string html = html_of("..LAYOUT002\r\n" + para("\tA\tB\tC\tD") + para("\tE\tF"));
    EXPECT_NE(html.find("<td style=\"text-align:right\">C</td><td>D</td></tr>"), std::string::npos) << html;
}

// Bold starts before A and ends after B, but a span may not reach over a cell's end, so it is
// closed and opened again at the tab. The literal is split after \x12 because A is a hex digit and
// would be read as part of the escape.
TEST(Tables, AnAttributeAcrossATabIsClosedInEachCell) {
    // 0x12 switches bold on and off.
    const std::string html = html_of("..LAYOUT002\r\n" + para("\t\x12" "A\tB\x12\tC") + para("\tD\tE\tF"));
    EXPECT_NE(html.find("<td><span class=\"tw-bold\">A</span></td><td><span class=\"tw-bold\">B</span></td>"),
              std::string::npos)
        << html;
}

TEST(Tables, ALineTooLongToHoldIsAParagraph) {
    // Its three tabs would make this line a row under layout 2; the 71680 letters of its last
    // field are what rules it out.
    const std::string longLine = "\tA\tB\t" + std::string(70 * 1024, 'x');
    const std::string html = html_of("..LAYOUT002\r\n" + para("\tA\tB\tC") + para(longLine) + kTwoRows);
    EXPECT_EQ(tables_of(html), (std::vector<std::vector<int>>{{4, 4}}));
    // The first line was a possible row still waiting for a second one; the long line ends the
    // run, so it comes out as a paragraph with its tabs. The one table found above is therefore
    // kTwoRows alone.
    EXPECT_NE(html.find(">\tA\tB\tC</p>"), std::string::npos);
    EXPECT_NE(html.find(std::string(70 * 1024, 'x') + "</p>"), std::string::npos);
}

} // namespace
