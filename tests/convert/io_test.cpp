// Every kind of input into every kind of output gives the same bytes, and a
// failure of either side is reported as such.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "convert_helper.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;

// Converts samples and generated documents from a path, a descriptor and memory into a string, a
// descriptor and a callback, and compares bytes, status, message and counts. The output from a
// path into a string is the yardstick for the other combinations. Then each side is made to fail:
// inputs that are missing, a folder or changing, and outputs that are full, closed, gone, refusing
// or throwing. read_all reads a sample whole in binary mode, so the memory and pipe tests start
// from the file's exact bytes.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string to_string(const Input& in, const Options& o) {
    std::string out;
    Result r = converter().convert(in, Output::buffer(out), o);
    EXPECT_TRUE(r.ok()) << r.error;
    return out;
}

// A descriptor's whole content from its start.
std::string contents(int fd) {
    std::string s;
    char buf[4096];
    for (off_t at = 0;;) {
        // pread reads at its own offset and leaves the descriptor's alone, so this works straight
        // after a conversion has written to it and left it at the end.
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) return s;
        s.append(buf, std::size_t(n));
        at += n;
    }
}

// The characters of UTF-8 text: every byte but the continuations 10xxxxxx.
uint64_t utf8_characters(const std::string& s) {
    uint64_t n = 0;
    // For é, bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the sum is 1.
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

class EveryFormat : public ::testing::TestWithParam<Format> {};

TEST_P(EveryFormat, PathDescriptorAndBytesGiveTheSameOutputToEveryKindOfOutput) {
    const std::string path = sample_path("report.tw");
    const std::string bytes = read_all(path);
    const Options o = options_for(GetParam());
    const std::string expected = to_string(Input::path(path), o);
    // Without this, outputs that were all empty would pass as equal.
    ASSERT_FALSE(expected.empty());

    EXPECT_EQ(to_string(Input::bytes(bytes.data(), bytes.size()), o), expected);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(to_string(Input::fd(fd), o), expected);
    // F_GETFD gives -1 on a closed descriptor; getting FD_CLOEXEC back also shows that the flag
    // set at open was left as it was.
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC) << "the caller's descriptor stays open";
    ::close(fd);

    std::string chunks;
    int calls = 0;
    // The chunk is a view, so its bytes are added to chunks during the call; returning true lets
    // the conversion go on.
    Result r = converter().convert(Input::path(path), Output::callback([&](std::string_view c) {
                                       chunks += c;
                                       ++calls;
                                       return true;
                                   }),
                                   o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(chunks, expected);
    EXPECT_GE(calls, 1);

    // An unnamed file that goes away at fclose, so it is read back through its descriptor before
    // that.
    FILE* tmp = std::tmpfile();
    ASSERT_NE(tmp, nullptr);
    r = converter().convert(Input::path(path), Output::fd(::fileno(tmp)), o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(contents(::fileno(tmp)), expected);
    EXPECT_EQ(r.bytesIn, bytes.size());
    EXPECT_GT(r.charsOut, 0u);
    std::fclose(tmp);
}

TEST_P(EveryFormat, APipeIsReadWhole) {
    const std::string path = sample_path("letter.tw");
    const std::string bytes = read_all(path);
    const Options o = options_for(GetParam());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Written from a second thread: if the sample were larger than the pipe's buffer, writing it
    // all before the conversion would block. Closing the write end there is what tells the reader
    // that the input is over.
    std::thread feeder([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(fds[1]);
    });
    std::string out;
    Result r = converter().convert(Input::fd(fds[0]), Output::buffer(out), o);
    feeder.join();
    ::close(fds[0]);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(out, to_string(Input::path(path), o));
    EXPECT_EQ(r.bytesIn, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(every_repeatable_format()), format_test_name);

TEST(Errors, AMissingInputIsAnInputError) {
    std::string out;
    Result r = converter().convert(Input::path("/nonexistent/x.tw"), Output::buffer(out), {});
    EXPECT_EQ(r.status, Status::InputError);
    EXPECT_EQ(r.error, "/nonexistent/x.tw: No such file or directory");
    EXPECT_TRUE(out.empty());
}

TEST(Errors, AFolderIsAnInputError) {
    std::string out;
    // Linux lets a folder be opened for reading, so a successful open alone must not count as a
    // usable input.
    Input in = Input::path(SAMPLES_DIR);
    in.name = "the samples";
    Result r = converter().convert(in, Output::buffer(out), {});
    EXPECT_EQ(r.status, Status::InputError);
    EXPECT_EQ(r.error, "the samples: Is a directory");
}

// A file whose size changes while it is read gives no output as if whole:
// the size at the end is compared with the size at open.
struct ChangedCase {
    const char* name;
    bool shrinks; // else it grows
};

class ChangedWhileRead : public ::testing::TestWithParam<ChangedCase> {};

// The document is at least three progress steps long, and the file is altered from the first
// progress call, while the conversion is still under way. Doing it inside that callback puts the
// change in the middle of the work without a second thread or any timing.
TEST_P(ChangedWhileRead, IsAnInputError) {
    std::string body;
    while (body.size() < 3 * kq::convert::kProgressStep) body += "A line of the document being rewritten.\x14\r\n";
    char path[] = "/tmp/kq-changed-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string doc = tw_document(body);
    ASSERT_EQ(::write(fd, doc.data(), doc.size()), ssize_t(doc.size()));
    Options o;
    bool changed = false;
    o.progress = [&](uint64_t) {
        if (changed) return;
        changed = true;
        // Cuts the file to a quarter or adds four bytes after its end. ASSERT can stand here
        // because the lambda returns nothing.
        if (GetParam().shrinks) ASSERT_EQ(::ftruncate(fd, off_t(doc.size() / 4)), 0);
        else ASSERT_EQ(::pwrite(fd, "more", 4, off_t(doc.size())), 4);
    };
    Input in = Input::path(path);
    in.name = "doc.tw";
    std::string out;
    Result r = converter().convert(in, Output::buffer(out), o);
    ::close(fd);
    ::unlink(path);
    // If progress was not called, the file never changed and the checks below would mean nothing.
    EXPECT_TRUE(changed);
    EXPECT_EQ(r.status, Status::InputError);
    EXPECT_EQ(r.error, "doc.tw: changed while read");
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedWhileRead,
                         ::testing::Values(ChangedCase{"Shrinks", true}, ChangedCase{"Grows", false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Errors, AFullDeviceIsAnOutputErrorNamingTheOutput) {
    // On Linux opening this device succeeds, but each write to it fails for lack of space.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    Result r = converter().convert(Input::path(sample_path("report.tw")), Output::fd(fd, "the full device"), {});
    ::close(fd);
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_THAT(r.error, HasSubstr("the full device: cannot write"));
}

TEST(Errors, ACallbackThatSaysNoStopsTheConversionAsAnOutputError) {
    int calls = 0;
    // ++calls < 0 is false from the first call on, so the callback counts and refuses in one
    // expression.
    Result r = converter().convert(Input::path(sample_path("report.tw")),
                                   Output::callback([&](std::string_view) { return ++calls < 0; }, "the receiver"),
                                   options_for(Format::Html));
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(r.error, HasSubstr("the receiver"));
}

// A reader that has gone: the write fails as an output error, not as a
// SIGPIPE that ends the program, whatever the caller does with SIGPIPE. A
// SIGPIPE the caller had pending stays pending; none of the write's stays.
struct GoneReaderCase {
    const char* name;
    bool socket;        // a socket pair, else a pipe
    bool callerPending; // the caller blocks SIGPIPE and has one pending
};

void PrintTo(const GoneReaderCase& c, std::ostream* os) { *os << c.name; }

class GoneReader : public ::testing::TestWithParam<GoneReaderCase> {};

bool sigpipe_in(const sigset_t& set) { return sigismember(&set, SIGPIPE) == 1; }

TEST_P(GoneReader, IsAnOutputErrorAndNoSignal) {
    const GoneReaderCase& c = GetParam();
    int fds[2];
    // fds[1] is the writing end in both cases; closing the other end makes a write fail with EPIPE
    // and raise SIGPIPE.
    ASSERT_EQ(c.socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) : ::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    struct sigaction byDefault {}, before {};
    // The default action ends the process, so a SIGPIPE that got through could not go unnoticed,
    // even if the test was started with the signal ignored.
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &before), 0);
    sigset_t pipeSignal, callerMask;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked first, then sent to this thread: it stays pending instead of ending the program.
    if (c.callerPending) {
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        ::pthread_kill(::pthread_self(), SIGPIPE);
    }
    ::pthread_sigmask(SIG_BLOCK, nullptr, &callerMask);

    Result r = converter().convert(Input::path(sample_path("report.tw")), Output::fd(fds[1], "the gone reader"), {});
    ::close(fds[1]);
    // The signal state is read before the test changes it again; the checks on r wait until it is
    // restored.
    sigset_t pending, mask;
    sigpending(&pending);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigpipe_in(mask), sigpipe_in(callerMask)) << "the caller's mask is back";
    EXPECT_EQ(sigpipe_in(pending), c.callerPending);
    // The pending signal has to be taken off before SIGPIPE is unblocked; otherwise unblocking
    // would deliver it with the default action and end the program.
    if (c.callerPending) {
        const timespec now{0, 0};
        EXPECT_EQ(::sigtimedwait(&pipeSignal, nullptr, &now), SIGPIPE);
        ::pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_EQ(r.error, "the gone reader: cannot write: Broken pipe");
    EXPECT_EQ(r.charsOut, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, GoneReader,
                         ::testing::Values(GoneReaderCase{"Pipe", false, false},
                                           GoneReaderCase{"Socket", true, false},
                                           GoneReaderCase{"PipeWhileTheCallerHasOnePending", false, true}),
                         [](const ::testing::TestParamInfo<GoneReaderCase>& p) { return std::string(p.param.name); });

// An output callback that throws fails the output; convert itself never
// throws.
struct ThrowingCallbackCase {
    const char* name;
    Format format;
    bool standardException; // a std::runtime_error, else an int
    // The text of a standard exception stands alone; for other types the message is built from the
    // output's name.
    std::string error;
};

void PrintTo(const ThrowingCallbackCase& c, std::ostream* os) { *os << c.name; }

class ThrowingCallback : public ::testing::TestWithParam<ThrowingCallbackCase> {};

TEST_P(ThrowingCallback, IsAnOutputError) {
    const ThrowingCallbackCase& c = GetParam();
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not fit a callback that returns bool.
    const Output output = Output::callback(
        [&](std::string_view) -> bool {
            if (c.standardException) throw std::runtime_error("the receiver is full");
            throw 42;
        },
        "the receiver");
    Result r;
    EXPECT_NO_THROW(r = converter().convert(Input::path(sample_path("report.tw")), output, options_for(c.format)));
    EXPECT_EQ(r.status, Status::OutputError);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.charsOut, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, ThrowingCallback,
    ::testing::Values(
        ThrowingCallbackCase{"StandardException", Format::Html, true, "the receiver is full"},
        ThrowingCallbackCase{"OtherException", Format::Html, false, "the receiver: the callback threw"},
        ThrowingCallbackCase{"StandardExceptionJsonl", Format::Jsonl, true, "the receiver is full"},
        ThrowingCallbackCase{"OtherExceptionJsonl", Format::Jsonl, false, "the receiver: the callback threw"}),
    [](const ::testing::TestParamInfo<ThrowingCallbackCase>& p) { return std::string(p.param.name); });

// What the result counts when the output fails: only what was written.
struct FailedOutputCase {
    const char* name;
    Format format;
    int chunksTaken; // by a callback that then says no; -1: a closed descriptor
};

void PrintTo(const FailedOutputCase& c, std::ostream* os) { *os << c.name; }

class FailedOutput : public ::testing::TestWithParam<FailedOutputCase> {};

TEST_P(FailedOutput, CountsOnlyTheCharactersWritten) {
    const FailedOutputCase& c = GetParam();
    // Long enough for the output to come in more than two chunks, which the case with two taken
    // chunks needs.
    const std::string doc = numbered_paragraphs(20000);
    std::string taken;
    int chunks = 0;
    const Output output = c.chunksTaken < 0 ? Output::fd(-1) : Output::callback([&](std::string_view chunk) {
        // chunks counts the calls before this one: with chunksTaken 2 the first two calls are kept
        // and the third is refused; with 0 the first is refused.
        if (chunks++ == c.chunksTaken) return false;
        taken += chunk;
        return true;
    });
    Result r = converter().convert(Input::bytes(doc.data(), doc.size()), output, options_for(c.format));
    EXPECT_EQ(r.status, Status::OutputError);
    // A jsonl record cut short is no record, so nothing counts even though one chunk was taken. In
    // the other formats the characters of the taken chunks count.
    const uint64_t written = c.format == Format::Jsonl ? 0 : utf8_characters(taken);
    EXPECT_EQ(r.charsOut, written);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailedOutput,
    ::testing::Values(FailedOutputCase{"ClosedDescriptor", Format::Text, -1},
                      FailedOutputCase{"ClosedDescriptorHtml", Format::Html, -1},
                      FailedOutputCase{"NoChunkTaken", Format::Json, 0},
                      FailedOutputCase{"TwoChunksTaken", Format::Html, 2},
                      FailedOutputCase{"JsonlRecordNotWhole", Format::Jsonl, 1},
                      FailedOutputCase{"JsonlClosedDescriptor", Format::Jsonl, -1}),
    [](const ::testing::TestParamInfo<FailedOutputCase>& p) { return std::string(p.param.name); });

// What a caller got wrong is refused in one line, before anything is read.
struct RefusedCase {
    const char* name;
    Input input;
    Output output;
    std::string error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, IsABadOption) {
    const RefusedCase& c = GetParam();
    // Jsonl is tried too, since it reports a refused type of file as a record in its output, while
    // here no characters may be counted as written.
    for (Format format : {Format::Text, Format::Jsonl}) {
        Result r = converter().convert(c.input, c.output, options_for(format));
        EXPECT_EQ(r.status, Status::BadOptions) << format_name(format);
        EXPECT_EQ(r.error, c.error) << format_name(format);
        EXPECT_EQ(r.charsOut, 0u);
    }
}

std::string refusedOutput; // what the refused conversions must leave alone

Output null_string_output() {
    Output o = Output::buffer(refusedOutput);
    // buffer takes the string itself and so cannot be given a null; the pointer is cleared by hand
    // afterwards.
    o.string = nullptr;
    return o;
}

// The length decides for a null pointer to bytes: 10 bytes are refused here, 0 bytes are an empty
// input in the test below.
INSTANTIATE_TEST_SUITE_P(
    Callers, Refused,
    ::testing::Values(
        RefusedCase{"EmptyCallback", Input::path(sample_path("report.tw")), Output::callback({}),
                    "the output callback is empty"},
        RefusedCase{"NullString", Input::path(sample_path("report.tw")), null_string_output(),
                    "the output string is a null pointer"},
        RefusedCase{"NullBytes", Input::bytes(nullptr, 10), Output::buffer(refusedOutput),
                    "memory: the bytes are a null pointer (10 bytes)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

TEST(Errors, NoBytesAtANullPointerAreAnEmptyInput) {
    std::string out;
    Result r = converter().convert(Input::bytes(nullptr, 0), Output::buffer(out), {});
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytesIn, 0u);
}

TEST(Errors, AnUnknownCodePageIsABadOption) {
    Options o;
    o.codepage = 1250;
    std::string out;
    Result r = converter().convert(Input::path(sample_path("report.tw")), Output::buffer(out), o);
    EXPECT_EQ(r.status, Status::BadOptions);
    EXPECT_THAT(r.error, HasSubstr("1250"));
}

TEST(Names, FormatsRoundTripAndMdIsMarkdown) {
    for (Format f : every_format()) EXPECT_EQ(kq::convert::parse_format(kq::convert::format_name(f)), f);
    EXPECT_EQ(kq::convert::parse_format("md"), Format::Markdown);
    EXPECT_EQ(kq::convert::parse_format("1"), std::nullopt);
    EXPECT_EQ(kq::convert::parse_format(""), std::nullopt);
}

TEST(Names, TheModuleVersionIsItsMarker) {
    // The JSON model in formats_test.cpp holds the same version in its metadata, so the two change
    // together.
    EXPECT_EQ(converter().module_version(), "8.5.4.7.1808200001");
}

// The output's characters are counted as they are written, sixteen bytes at
// a time in long writes: paragraphs of every length up to a few hundred
// bytes and a few of thousands (past 255 blocks of sixteen), of one-, two-
// and three-byte characters in code page 1252.
TEST(Output, CharactersOutAreTheOutputsUtf8Characters) {
    // In code page 1252, \xE9 and \xA0 take two bytes in UTF-8 and \x80, the euro sign, takes
    // three; < and the quote grow where a format escapes them.
    const char kBytes[] = {'a', ' ', '\xE9', '\x80', '<', '"', '\xA0', 'z'};
    std::string body;
    uint32_t seed = 12345;
    // A fixed seed and arithmetic modulo 2 to the power 32 give the same text on each run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    auto paragraph = [&](std::size_t length) {
        // The high half is used because the low bits of such a generator repeat quickly: the
        // lowest three, which % 8 would pick, have a period of 8.
        for (std::size_t i = 0; i < length; ++i) body += kBytes[(next() >> 16) % sizeof kBytes];
        body += "\x14\r\n";
    };
    for (std::size_t length = 0; length <= 300; ++length) paragraph(length);
    // 255 blocks of sixteen are 4080 bytes, so the first three lengths stand one below, at and one
    // above that number, and the last two well past it.
    for (std::size_t length : {4079u, 4080u, 4081u, 9000u, 70000u}) paragraph(length);
    const std::string doc = tw_document(body);
    for (const Format format : every_format()) {
        // A jsonl record counts the characters of its content alone.
        if (format == Format::Jsonl) continue;
        Options o = options_for(format);
        o.codepage = 1252;
        Result r;
        const std::string out = convert_bytes(doc, o, &r);
        ASSERT_TRUE(r.ok()) << r.error;
        // A binary package is counted in bytes.
        const bool binary = !format_info(format).utf8;
        EXPECT_EQ(r.charsOut, binary ? out.size() : utf8_characters(out)) << format_name(format);
    }
}

} // namespace
} // namespace kqtest
