// Limits: the input bytes taken (a pipe or device is copied only up to the
// limit, nothing stays on disk), the format's 4 GiB, the characters written
// and the time, both cutting the output at a break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "convert_helper.h"

namespace kqtest {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A folder of its own, made TMPDIR while the test runs.
class ScratchTmp {
public:
    ScratchTmp() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kq-limits-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) old_ = old;
        hadOld_ = old != nullptr;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~ScratchTmp() {
        if (hadOld_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    bool empty() const { return std::filesystem::is_empty(path_); }

private:
    std::string path_, old_;
    bool hadOld_ = false;
};

// A file of `size` bytes that takes no room: a hole.
std::string sparse_file(const ScratchTmp& dir, const std::string& name, uint64_t size) {
    const std::string path = dir.path() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
    return path;
}

Result convert_path(const std::string& path, const Options& o, std::string* out) {
    return converter().convert(Input::path(path), Output::buffer(*out), o);
}

TEST(ByteLimit, ADeviceIsCopiedOnlyUpToTheLimitAndNothingStays) {
    ScratchTmp tmp;
    Options o;
    o.maxBytes = 1024 * 1024;
    std::string out;
    Result r = convert_path("/dev/zero", o, &out);
    EXPECT_EQ(r.status, Status::InputTooLarge);
    EXPECT_EQ(r.error, "/dev/zero: larger than the input limit of 1048576 bytes");
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(tmp.empty());
}

TEST(ByteLimit, APipeOverTheLimitIsRefusedWhenItsCopyPassesIt) {
    ScratchTmp tmp;
    ::signal(SIGPIPE, SIG_IGN); // the feeder's last writes find the pipe closed
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string chunk(64 * 1024, 'x');
    // More than the limit, and no more than the pipe holds plus what the
    // copy takes before it stops: the writer never blocks for ever.
    std::thread feeder([&] {
        for (int i = 0; i < 64; ++i)
            if (::write(fds[1], chunk.data(), chunk.size()) <= 0) break;
        ::close(fds[1]);
    });
    Options o;
    o.maxBytes = 256 * 1024;
    Input in = Input::fd(fds[0]);
    in.name = "the pipe";
    std::string out;
    Result r = converter().convert(in, Output::buffer(out), o);
    ::close(fds[0]); // the feeder's writes fail from here on
    feeder.join();
    EXPECT_EQ(r.status, Status::InputTooLarge);
    EXPECT_EQ(r.error, "the pipe: larger than the input limit of 262144 bytes");
    EXPECT_TRUE(tmp.empty());
}

TEST(ByteLimit, AFileOverTheLimitIsRefusedUpFront) {
    ScratchTmp tmp;
    const std::string big = sparse_file(tmp, "big.tw", 512ull * 1024 * 1024);
    Options o;
    o.maxBytes = 1024 * 1024;
    std::string out;
    Result r = convert_path(big, o, &out);
    EXPECT_EQ(r.status, Status::InputTooLarge);
    EXPECT_EQ(r.bytesIn, 0u);
    EXPECT_THAT(r.error, EndsWith("big.tw: larger than the input limit of 1048576 bytes"));
}

TEST(ByteLimit, BytesInMemoryOverTheLimitAreRefused) {
    const std::string doc = tw_document("Hello\x14\r\n");
    Options o;
    o.maxBytes = doc.size() - 1;
    Result r;
    convert_bytes(doc, o, &r);
    EXPECT_EQ(r.status, Status::InputTooLarge);
    o.maxBytes = doc.size();
    convert_bytes(doc, o, &r);
    EXPECT_TRUE(r.ok()) << r.error;
}

class FormatLimit : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FormatLimit, ADocumentOf4GiBOrMoreIsRefusedWhateverTheLimitAsked) {
    ScratchTmp tmp;
    const std::string path = sparse_file(tmp, "huge.tw", GetParam());
    for (uint64_t maxBytes : {kq::convert::kFormatMaxBytes, ~uint64_t{0}}) {
        Options o;
        o.maxBytes = maxBytes;
        std::string out;
        Result r = convert_path(path, o, &out);
        EXPECT_EQ(r.status, Status::FormatTooLarge);
        EXPECT_THAT(r.error, EndsWith("huge.tw: too large for the format (4 GiB)"));
        EXPECT_STREQ(kq::convert::status_name(r.status), "format-limit");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormatLimit,
                         ::testing::Values(kq::convert::kFormatMaxBytes, kq::convert::kFormatMaxBytes + 1,
                                           kq::convert::kFormatMaxBytes * 3));

// A paragraph too long to be held, in a format whose paragraph opening
// shows the formatting, is kept until it ends: past a mebibyte in a
// temporary file, which vanishes with the conversion, and which is an
// output error when it cannot be made.
class LongParagraph : public ::testing::TestWithParam<Format> {};

TEST_P(LongParagraph, IsKeptInATemporaryFileThatVanishes) {
    const std::string text(1536 * 1024, 'a');
    const std::string doc = tw_document(text + "\x14\r\n");
    ScratchTmp tmp;
    Result r;
    const std::string out = convert_bytes(doc, options_for(GetParam()), &r);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_THAT(out, HasSubstr(text));
    EXPECT_TRUE(tmp.empty());

    const std::string notAFolder = tmp.path() + "/file";
    std::ofstream(notAFolder) << "x";
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    convert_bytes(doc, options_for(GetParam()), &r);
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_THAT(r.error, StartsWith("a temporary file: cannot create in " + notAFolder + ": "));
}

INSTANTIATE_TEST_SUITE_P(Formats, LongParagraph, ::testing::Values(Format::Html, Format::Json),
                         [](const ::testing::TestParamInfo<Format>& p) {
                             return std::string(kq::convert::format_name(p.param));
                         });

// How a whole document of the format ends, which a cut one does too.
void expect_whole_end(Format f, const std::string& out, const Result& r) {
    switch (f) {
    case Format::Text: EXPECT_THAT(out, EndsWith("length.\n")); break;
    case Format::Html: EXPECT_THAT(out, EndsWith("length.</p>\n</div>\n")); break;
    default:
        EXPECT_THAT(out, EndsWith("],\"metadata\":" + kq::convert::metadata_json(r.metadata) + "}\n"));
        EXPECT_THAT(out, HasSubstr(std::string("\"text_end\":\"") + kq::convert::text_end_name(r.metadata.textEnd)));
    }
}

class CutAtABreak : public ::testing::TestWithParam<Format> {};

TEST_P(CutAtABreak, MaxCharsStopsAtTheFirstBreakPastIt) {
    const std::string doc = numbered_paragraphs(1000);
    Options o = options_for(GetParam());
    Result whole;
    const std::string full = convert_bytes(doc, o, &whole);
    o.maxChars = 500;
    Result r;
    const std::string cut = convert_bytes(doc, o, &r);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.metadata.textEnd, TextEnd::MaxChars);
    EXPECT_GE(r.charsOut, 500u);
    EXPECT_LT(cut.size(), full.size() / 10);
    EXPECT_LT(r.metadata.paragraphs, whole.metadata.paragraphs);
    // The document as far as it went, ended as a whole document ends.
    const std::size_t lastLine = cut.rfind("Paragraph ");
    ASSERT_NE(lastLine, std::string::npos);
    const std::size_t kept = full.find(cut.substr(0, lastLine));
    EXPECT_EQ(kept, 0u);
    expect_whole_end(GetParam(), cut, r);
}

TEST_P(CutAtABreak, TimeoutStopsAtTheFirstBreakPastIt) {
    // Far more than a millisecond's work on any machine.
    const std::string doc = numbered_paragraphs(200000);
    Options o = options_for(GetParam());
    o.timeout = std::chrono::milliseconds(1);
    Result r;
    const std::string cut = convert_bytes(doc, o, &r);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.metadata.textEnd, TextEnd::Timeout);
    EXPECT_LT(r.metadata.paragraphs, 200000u);
    expect_whole_end(GetParam(), cut, r);
}

INSTANTIATE_TEST_SUITE_P(Formats, CutAtABreak, ::testing::Values(Format::Text, Format::Html, Format::Json),
                         [](const ::testing::TestParamInfo<Format>& p) {
                             return std::string(kq::convert::format_name(p.param));
                         });

} // namespace
} // namespace kqtest
