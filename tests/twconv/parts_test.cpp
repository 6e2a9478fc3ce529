// The parts twconv writes with, now the library's: output names, JSON text,
// atomic files, the writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "json_text.h"
#include "atomic_file.h"
#include "output_names.h"
#include "writer.h"
#include "twconv_runner.h"

namespace kqtest {
namespace {

struct NameCase {
    const char* input;
    const char* output;
};

class MirroredOutput : public ::testing::TestWithParam<NameCase> {};

TEST_P(MirroredOutput, StaysInsideTheOutputFolder) {
    EXPECT_EQ(kq::convert::detail::mirrored_output("out", GetParam().input, ".txt"), GetParam().output);
}

// Two rows use names without a usable extension: "noext" simply gains .txt, and so does ".hidden".
// Standard input, written "-", gets the name stdin.txt, and repeated slashes or "./" vanish from
// the path.
INSTANTIATE_TEST_SUITE_P(
    Table, MirroredOutput,
    ::testing::Values(NameCase{"a.tw", "out/a.txt"}, NameCase{"d/e/a.tw", "out/d/e/a.txt"},
                      NameCase{"./d//a.tw", "out/d/a.txt"}, NameCase{"noext", "out/noext.txt"},
                      NameCase{"a.b.tw", "out/a.b.txt"}, NameCase{"/abs/a.tw", "out/abs/a.txt"},
                      NameCase{"../a.tw", "out/__/a.txt"}, NameCase{"../../x/a", "out/__/__/x/a.txt"},
                      NameCase{"d/../a.tw", "out/a.txt"}, NameCase{"-", "out/stdin.txt"},
                      NameCase{".hidden", "out/.hidden.txt"}));

// Holds std::string and not a plain pointer because one input contains a null byte, which needs an
// explicit length of 3 to survive.
struct JsonCase {
    std::string in;
    std::string out;
};

class JsonText : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, EscapesAndReplacesWhatIsNotUtf8) {
    EXPECT_EQ(kq::convert::detail::json_string(GetParam().in), GetParam().out);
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

TEST(AtomicFile, NothingAppearsUntilCommitted) {
    ScratchDir dir;
    {
        kq::convert::detail::AtomicFile f(dir / "out.txt");
        ASSERT_EQ(write(f.fd(), "new", 3), 3);
        // Even with bytes written, no name may show in the folder, not even a temporary one.
        EXPECT_EQ(dir.files(), std::vector<std::string>{});
    }
    EXPECT_EQ(dir.files(), std::vector<std::string>{}); // dropped: nothing left

    dir.write("out.txt", "old");
    kq::convert::detail::AtomicFile f(dir / "out.txt");
    ASSERT_EQ(write(f.fd(), "new", 3), 3);
    EXPECT_EQ(read_file(dir / "out.txt"), "old");
    f.commit();
    EXPECT_EQ(read_file(dir / "out.txt"), "new");
    // After the commit the folder holds the output alone, with no temporary beside it.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"out.txt"});
}

TEST(AtomicFile, MissingFolderIsAnOutputError) {
    try {
        // The constructor itself has to throw, before anything is written, and the message carries
        // the path and the system's reason.
        kq::convert::detail::AtomicFile f("/nonexistent/dir/out.txt");
        ADD_FAILURE() << "created";
    } catch (const kq::convert::detail::OutputError& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/dir/out.txt: cannot create: No such file or directory");
    }
}

TEST(Writer, CountsCharactersAndNamesTheDestinationWhenFull) {
    // On Linux, writes to /dev/full fail with "No space left on device", which gives a full disk
    // on demand.
    int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    kq::convert::detail::Writer w(fd, "the full device");
    w.write("caf\xc3\xa9\n");
    // Characters are counted, not bytes: "café" and a newline are 6 bytes but 5 characters. The
    // count is right before flush(), and the error appears only there, because write() has so far
    // just buffered the text.
    EXPECT_EQ(w.chars(), 5u);
    try {
        w.flush();
        ADD_FAILURE() << "no error";
    } catch (const kq::convert::detail::OutputError& e) {
        EXPECT_STREQ(e.what(), "the full device: cannot write: No space left on device");
    }
    close(fd);
}

} // namespace
} // namespace kqtest
