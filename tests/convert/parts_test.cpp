// The library's parts as its public header shows them: JSON text in a
// jsonl record, the writer's count of characters and its error on a full
// device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

struct JsonCase {
    std::string in;
    std::string out;
};

class JsonText : public ::testing::TestWithParam<JsonCase> {};

// A record's path is JSON text.
TEST_P(JsonText, EscapesAndReplacesWhatIsNotUtf8) {
    EXPECT_THAT(kq::convert::jsonl_record(GetParam().in, Result{}),
                ::testing::StartsWith("{\"path\":" + GetParam().out + ",\"status\":"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonText,
    ::testing::Values(JsonCase{"plain", "\"plain\""}, JsonCase{"q\"b\\", "\"q\\\"b\\\\\""},
                      JsonCase{"\t\n\r\f\b", "\"\\t\\n\\r\\f\\b\""},
                      JsonCase{std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
                      JsonCase{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
                      JsonCase{"a\xe9z", "\"a\uFFFDz\""},           // a lone Latin-1 byte
                      JsonCase{"\xc3", "\"\uFFFD\""},               // cut short
                      JsonCase{"\xc0\xaf", "\"\uFFFD\uFFFD\""},     // overlong
                      JsonCase{"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""})); // a surrogate

TEST(Writer, CountsCharactersAndNamesTheDestinationWhenFull) {
    const std::string doc = tw_document("caf\x82\x14\r\n");
    Result r;
    EXPECT_EQ(convert_bytes(doc, options_for(Format::Text), &r), "caf\xc3\xa9\n");
    EXPECT_EQ(r.charsOut, 5u);

    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    r = converter().convert(Input::bytes(doc.data(), doc.size()), Output::fd(fd, "the full device"),
                            options_for(Format::Text));
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_EQ(r.error, "the full device: cannot write: No space left on device");
    close(fd);
}

} // namespace
} // namespace kqtest
