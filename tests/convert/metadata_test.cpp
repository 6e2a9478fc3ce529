// The metadata: the counts as the text format shows the document, the same
// for every format, in json, blocks and jsonl.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "convert_helper.h"

namespace kqtest {
namespace {

using kq::convert::Metadata;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Converts one small document of mixed commands, layouts and paragraphs, and checks its metadata
// against counts taken afresh from the text output, against fixed figures, and against the
// serialised form inside the json, blocks and jsonl outputs. Apart from the one about a missing
// end line, the tests share this constant, so changing its lines or layouts means recounting the
// figures in the first test and the opening and closing text the jsonl test expects. Equality
// between formats is judged on what metadata_json writes.
const std::string kDocument = tw_document(
    "..HEAD1OC\r\nTwo words\x14\r\n\x14\r\n..LAYOUT002\nthree more words\x14\r\n..PAGE\r\n...NOTE 123\r\n"
    "..LAYOUT002\n..X\r\nlast\x14\r\n",
    {{1, "\\0B;/55;", "LD6;TS12;"}, {2, "\\05;/50;+14;", "LD6;TS10;"}});

// The text format's characters, words and lines, counted here.
void expect_counts_of(const std::string& text, const Metadata& m) {
    // A word counts at its first byte and a line at its '\n', so text after the last '\n' adds no
    // line. For example "a  b\n" gives 5 characters, 2 words and 1 line.
    uint64_t chars = 0, words = 0, lines = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are passed over: C3 A9 is one
        // character, counted at C3.
        chars += (b & 0xC0) != 0x80;
        const bool space = b == ' ' || b == '\n' || b == '\t' || b == '\f';
        words += !space && !inWord;
        inWord = !space;
        lines += b == '\n';
    }
    EXPECT_EQ(m.chars, chars);
    EXPECT_EQ(m.words, words);
    EXPECT_EQ(m.lines, lines);
}

TEST(Metadata, CountsTheDocumentAsTheTextFormatShowsIt) {
    // Keeping the commands changes the text, so the counts have to follow the output of each mode
    // and not the document alone.
    for (Commands commands : {Commands::Drop, Commands::Keep}) {
        Result r;
        const std::string text = convert_bytes(kDocument, options_for(Format::Text, commands), &r);
        ASSERT_TRUE(r.ok()) << r.error;
        expect_counts_of(text, r.metadata);
        EXPECT_EQ(r.metadata.chars, r.charsOut);
    }
    Result r;
    convert_bytes(kDocument, options_for(Format::Text), &r);
    const Metadata& m = r.metadata;
    EXPECT_EQ(m.bytesIn, kDocument.size());
    // The empty paragraph after "Two words" is not counted.
    EXPECT_EQ(m.paragraphs, 3u); // "Two words", "three more words", "last"
    EXPECT_EQ(m.pages, 2u);
    // One more than the two layout commands counted below. Layout 1 is among the numbers although
    // no command in the text names it.
    EXPECT_EQ(m.layoutsApplied, 3u);
    EXPECT_EQ(m.layoutNumbers, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m.commands.header, 1u);
    EXPECT_EQ(m.commands.layout, 2u);
    EXPECT_EQ(m.commands.page, 1u);
    EXPECT_EQ(m.commands.threeDot, 1u);
    EXPECT_EQ(m.commands.other, 1u);
    EXPECT_EQ(m.commands.footer, 0u);
    EXPECT_EQ(m.codepage, 437);
    EXPECT_EQ(m.textEnd, TextEnd::EndLine);
    EXPECT_EQ(m.moduleVersion, converter().module_version());
}

TEST(Metadata, IsTheSameInEveryFormat) {
    Result text;
    convert_bytes(kDocument, options_for(Format::Text), &text);
    for (Format f : every_format()) {
        Result r;
        convert_bytes(kDocument, options_for(f), &r);
        ASSERT_TRUE(r.ok()) << r.error;
        // Comparing the serialised form covers every field metadata_json writes in one check; the
        // format's name tells which pass of the loop failed.
        EXPECT_EQ(kq::convert::metadata_json(r.metadata), kq::convert::metadata_json(text.metadata))
            << kq::convert::format_name(f);
    }
}

TEST(Metadata, ATextWithoutItsEndLineEndsAtTheEndOfInput) {
    Result r;
    // Passed bare, not through tw_document, which is what leaves the end line out.
    const std::string body = "no end line\x14\r\n";
    convert_bytes(body, options_for(Format::Text), &r);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.metadata.textEnd, TextEnd::EndOfInput);
    EXPECT_THAT(kq::convert::metadata_json(r.metadata), HasSubstr("\"text_end\":\"end-of-input\""));
}

TEST(Metadata, JsonCarriesItLastAndBlocksAsTheLastLine) {
    Result r;
    const std::string json = convert_bytes(kDocument, options_for(Format::Json), &r);
    EXPECT_THAT(json, EndsWith("\n],\"metadata\":" + kq::convert::metadata_json(r.metadata) + "}\n"));

    const std::string blocks = convert_bytes(kDocument, options_for(Format::Blocks));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < blocks.size();) {
        std::size_t end = blocks.find('\n', at);
        // Has to stop the test: npos + 1 wraps to 0, and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos) << "every line ends";
        lines.push_back(blocks.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_THAT(line, ::testing::StartsWith("{\"type\":\""));
        EXPECT_THAT(line, EndsWith("}"));
    }
    // substr(1) drops the object's opening brace, so its members follow "type" in the same object.
    // r still holds the json run's result, so this also compares the two formats' metadata.
    EXPECT_EQ(lines.back(), "{\"type\":\"metadata\"," + kq::convert::metadata_json(r.metadata).substr(1));
    // The same blocks as json's, one a line.
    const std::string inner = json.substr(json.find("[\n") + 2, json.rfind("\n],") - json.find("[\n") - 2);
    std::string joined;
    // Leaves out the last line, the metadata, and puts json's separator before each block but the
    // first.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) joined += (i == 0 ? "" : ",\n") + lines[i];
    EXPECT_EQ(joined, inner);
}

TEST(Metadata, JsonlRecordsCarryItAndSayWhatFailed) {
    Result r;
    const std::string record = convert_bytes(kDocument, options_for(Format::Jsonl), &r);
    ASSERT_TRUE(r.ok()) << r.error;
    // Stops at "ms": because the time taken differs from run to run.
    EXPECT_THAT(record, ::testing::StartsWith("{\"path\":\"memory\",\"status\":\"ok\",\"error\":null,\"bytes_in\":"
                                              + std::to_string(kDocument.size()) + ",\"chars_out\":"
                                              + std::to_string(r.charsOut) + ",\"ms\":"));
    EXPECT_THAT(record, HasSubstr(",\"metadata\":" + kq::convert::metadata_json(r.metadata) + ",\"content\":\"Two words\\n"));
    EXPECT_THAT(record, EndsWith("last\\n\",\"type\":null,\"sha256\":\"" + r.metadata.sha256 + "\"}\n"));

    // A refused conversion still writes its record, with null for the metadata, content and hash.
    std::string out;
    kq::convert::Options tight = options_for(Format::Jsonl);
    tight.maxBytes = 10;
    r = converter().convert(kq::convert::Input::bytes(kDocument.data(), kDocument.size()),
                            kq::convert::Output::buffer(out), tight);
    EXPECT_EQ(r.status, kq::convert::Status::InputTooLarge);
    EXPECT_THAT(out, ::testing::MatchesRegex("\\{\"path\":\"memory\",\"status\":\"too-large\",\"error\":\"memory: larger "
                                             "than the input limit of 10 bytes\",.*,\"metadata\":null,\"content\":null,"
                                             "\"type\":null,\"sha256\":null\\}\n"));
    // An output path is passed in, but the record of a failed result says null for it.
    EXPECT_EQ(kq::convert::jsonl_record("x.tw", r, "out/x.txt").find("\"output_path\":null,\"type\":null,\"sha256\":null}\n") != std::string::npos, true);
}

} // namespace
} // namespace kqtest
