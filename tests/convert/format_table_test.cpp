// The formats table says what each format is: its names find it, and the
// options its row says apply change its output, while the others are
// refused (or, for command lines, change nothing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

using kq::convert::FormatInfo;

class FormatRow : public ::testing::TestWithParam<Format> {
protected:
    const FormatInfo& info() const { return kq::convert::format_info(GetParam()); }
    // The bundled price list: tab-stop tables and command lines.
    std::string convert_sample(const Options& o, Result* r) const {
        std::string out;
        *r = converter().convert(Input::path(sample_path("tables.tw")), Output::buffer(out), o);
        return out;
    }
    // The output; the record of jsonl without its time, which differs from
    // run to run.
    std::string output(const Options& o, Result* r) const {
        std::string out = convert_sample(o, r);
        if (const auto ms = out.find(",\"ms\":"); GetParam() == Format::Jsonl && ms != std::string::npos)
            out.erase(ms, out.find(',', ms + 1) - ms);
        return out;
    }
};

TEST_P(FormatRow, ItsNamesFindIt) {
    EXPECT_EQ(info().format, GetParam());
    EXPECT_EQ(kq::convert::parse_format(info().name), GetParam());
    EXPECT_STREQ(kq::convert::format_name(GetParam()), info().name);
    if (info().alias != nullptr) {
        EXPECT_EQ(kq::convert::parse_format(info().alias), GetParam());
    }
    if (info().extension != nullptr) {
        EXPECT_THAT(info().extension, ::testing::StartsWith("."));
    }
}

TEST_P(FormatRow, StandaloneAppliesWhereItsRowSays) {
    Result plain, whole;
    const std::string a = output(options_for(GetParam()), &plain);
    Options o = options_for(GetParam());
    o.standalone = true;
    const std::string b = output(o, &whole);
    ASSERT_TRUE(plain.ok()) << plain.error;
    if (info().standalone) {
        EXPECT_TRUE(whole.ok()) << whole.error;
        EXPECT_NE(a, b);
    } else {
        EXPECT_EQ(whole.status, Status::BadOptions);
    }
}

TEST_P(FormatRow, TablesApplyWhereItsRowSays) {
    Result with, without;
    const std::string a = output(options_for(GetParam()), &with);
    Options o = options_for(GetParam());
    o.tables = false;
    const std::string b = output(o, &without);
    ASSERT_TRUE(with.ok()) << with.error;
    if (info().tables) {
        EXPECT_TRUE(without.ok()) << without.error;
        EXPECT_NE(a, b);
    } else {
        EXPECT_EQ(without.status, Status::BadOptions);
    }
}

TEST_P(FormatRow, KeptCommandLinesChangeTheOutputWhereItsRowSays) {
    Result dropped, kept;
    const std::string a = output(options_for(GetParam(), Commands::Drop), &dropped);
    const std::string b = output(options_for(GetParam(), Commands::Keep), &kept);
    ASSERT_TRUE(dropped.ok()) << dropped.error;
    ASSERT_TRUE(kept.ok()) << kept.error;
    EXPECT_EQ(a != b, info().commands);
}

TEST_P(FormatRow, IsAJsonlContentWhereItsRowSays) {
    Options o = options_for(Format::Jsonl);
    o.jsonlContent = GetParam();
    Result r;
    convert_sample(o, &r);
    EXPECT_EQ(r.ok(), info().jsonlContent) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatRow, ::testing::ValuesIn(every_format()), format_test_name);

} // namespace
} // namespace kqtest
