// The option rules every front end follows: what check_options refuses, the
// line it says, and that convert refuses the same with Status::BadOptions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

using kq::convert::Option;

// Runs a table of option settings through check_options and, for the refused ones, through convert
// as well, expecting the same message from both. Each row carries a setter that is applied to
// fresh default Options, so rows cannot affect one another, and with() builds setters that choose
// the format first. A separate test checks that the wording follows the spelling a front end
// passes in. A new rule needs a row that breaks it and, where there is a boundary, one that just
// keeps it.
struct RuleCase {
    const char* name;
    std::function<void(Options&)> set;
    std::optional<Option> refused; // nullopt: accepted
    const char* message;           // in the default spelling
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in RuleCase's namespace.
// Without it a failure would show the row as raw bytes and not by its name.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class OptionRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(OptionRules, RefuseWhatNoFormatTakes) {
    Options o;
    GetParam().set(o);
    const auto problem = kq::convert::check_options(o);
    // Accepted rows end here and are not converted. The message is streamed only when the
    // expectation fails, which is when problem holds a value to dereference.
    if (!GetParam().refused) {
        EXPECT_EQ(problem, std::nullopt) << problem->message;
        return;
    }
    // ASSERT and not EXPECT, since the lines below dereference problem.
    ASSERT_NE(problem, std::nullopt);
    EXPECT_EQ(problem->option, *GetParam().refused);
    EXPECT_EQ(problem->message, GetParam().message);
    // convert refuses them before it reads anything.
    std::string out;
    // The same options go to a real conversion; the status, the message and an untouched buffer
    // show that the refusal reaches callers who never call check_options themselves.
    const Result r = converter().convert(Input::path(sample_path("letter.tw")), Output::buffer(out), o);
    EXPECT_EQ(r.status, Status::BadOptions);
    EXPECT_EQ(r.error, GetParam().message);
    EXPECT_EQ(out, "");
}

// The returned setter outlives this call, so it captures both arguments by copy. An empty `more`
// is tested for first, because calling an empty std::function throws.
auto with(Format format, std::function<void(Options&)> more = {}) {
    return [format, more](Options& o) {
        o.format = format;
        if (more) more(o);
    };
}

// Rows that don't use with() keep the default format, which takes neither standalone nor
// tables=false. The message of an accepted row is never read. Names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionRules,
    ::testing::Values(
        RuleCase{"Defaults", [](Options&) {}, std::nullopt, ""},
        RuleCase{"KnownCodePage", [](Options& o) { o.codepage = 1252; }, std::nullopt, ""},
        RuleCase{"UnknownCodePage", [](Options& o) { o.codepage = 1250; }, Option::Codepage,
                 "codepage must be 437, 850 or 1252, not 1250"},
        RuleCase{"NoInputBytes", [](Options& o) { o.maxBytes = 0; }, Option::MaxBytes,
                 "max_bytes must be at least 1, not 0"},
        RuleCase{"OneInputByte", [](Options& o) { o.maxBytes = 1; }, std::nullopt, ""},
        RuleCase{"StandaloneHtml", with(Format::Html, [](Options& o) { o.standalone = true; }), std::nullopt, ""},
        RuleCase{"StandaloneText", [](Options& o) { o.standalone = true; }, Option::Standalone,
                 "standalone applies to format=html only"},
        RuleCase{"StandaloneMarkdown", with(Format::Markdown, [](Options& o) { o.standalone = true; }),
                 Option::Standalone, "standalone applies to format=html only"},
        RuleCase{"TitleWithoutStandalone", with(Format::Text, [](Options& o) { o.title = "t"; }), std::nullopt, ""},
        RuleCase{"MarkdownContent", with(Format::Jsonl, [](Options& o) { o.jsonlContent = Format::Markdown; }),
                 std::nullopt, ""},
        RuleCase{"HtmlContent", with(Format::Jsonl, [](Options& o) { o.jsonlContent = Format::Html; }),
                 Option::JsonlContent, "content must be text or markdown, not html"},
        RuleCase{"ContentWithoutJsonl", with(Format::Html, [](Options& o) { o.jsonlContent = Format::Markdown; }),
                 Option::JsonlContent, "content applies to format=jsonl only"},
        RuleCase{"NoTablesHtml", with(Format::Html, [](Options& o) { o.tables = false; }), std::nullopt, ""},
        RuleCase{"NoTablesMarkdown", with(Format::Markdown, [](Options& o) { o.tables = false; }), std::nullopt, ""},
        RuleCase{"NoTablesText", [](Options& o) { o.tables = false; }, Option::Tables,
                 "tables=false applies to format=html and format=markdown only"},
        RuleCase{"NoTablesRaw", with(Format::Raw, [](Options& o) { o.tables = false; }), Option::Tables,
                 "tables=false applies to format=html and format=markdown only"},
        RuleCase{"NoTablesJsonlOfMarkdown", with(Format::Jsonl, [](Options& o) {
                     // For jsonl the tables rule looks at the content's format: markdown content
                     // accepts tables=false, while the next row, with the default content, is
                     // refused.
                     o.jsonlContent = Format::Markdown;
                     o.tables = false;
                 }),
                 std::nullopt, ""},
        RuleCase{"NoTablesJsonlOfText", with(Format::Jsonl, [](Options& o) { o.tables = false; }), Option::Tables,
                 "tables=false applies to format=html and format=markdown only"},
        // The first rule broken is the one told.
        RuleCase{"StandaloneBeforeTables", [](Options& o) {
                     // Each setting is refused alone in StandaloneText and NoTablesText; together
                     // they pin the order of the checks, as only one problem is returned.
                     o.standalone = true;
                     o.tables = false;
                 },
                 Option::Standalone, "standalone applies to format=html only"}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

TEST(OptionMessages, AreSpeltAsTheFrontEndAsks) {
    // The format's spelling is a prefix joined straight to the value, hence the trailing space:
    // "-t " and "html" give "-t html". The noTables spelling stands in for the whole of
    // "tables=false".
    kq::convert::OptionSpelling twconv;
    twconv.format = "-t ";
    twconv.noTables = "--no-tables";
    Options o;
    o.tables = false;
    const auto problem = kq::convert::check_options(o, twconv);
    ASSERT_NE(problem, std::nullopt);
    EXPECT_EQ(problem->message, "--no-tables applies to -t html and -t markdown only");
}

} // namespace
} // namespace kqtest
