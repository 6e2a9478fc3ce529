// Inputs twconv must bound: a --files-from list that never ends, a path
// longer than PATH_MAX, a document past the format's 4 GiB, an oversized
// module buffer; and how messages show the names of inputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "doc_builder.h"
#include "letter_document.h"
#include "twconv_runner.h"

// Feeds twconv inputs that are endless, overlong, huge or slow to arrive, and checks that it
// refuses or handles them with bounded memory, time and message length. Most tests use run_twconv,
// which returns once the program has ended. Two need more and spawn the program themselves: one
// talks to it through a FIFO and a pipe while it runs, the other reads its peak memory when it
// exits. Both hand the current environment to the child, which is why environ is declared here.
extern char** environ;

namespace kqtest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;


TEST(FilesFrom, AListThatNeverEndsIsReadInBoundedMemory) {
    ScratchDir dir;
    // /dev/zero is one endless line: its first entry is too long to be a path.
    RunResult r = run_twconv(dir, {"--fail-fast", "-t", "jsonl", "--files-from", "/dev/zero"});
    // Getting this far is part of the test, because a program that looked for the end of the line
    // would never return.
    EXPECT_EQ(r.exitCode, 1);
    // PATH_MAX is taken from the test's own build, so the program must be built with the same
    // value.
    EXPECT_THAT(r.err, HasSubstr(": a path in /dev/zero longer than PATH_MAX (" + std::to_string(PATH_MAX)
                                 + " bytes)\n"));
    EXPECT_THAT(r.out, HasSubstr("\"status\":\"error\""));
    // The entry has thousands of bytes, so a message that quoted it whole would exceed this bound.
    EXPECT_LT(r.err.size(), 1000u);
}

TEST(FilesFrom, APathLongerThanPathMaxIsAnErrorOfItsOwn) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    // The overlong line stands between two good ones. Its remainder must be skipped up to the
    // newline, or the tail would be taken for another path and the count of three records would be
    // wrong.
    dir.write("list", "a.tw\n" + std::string(PATH_MAX + 10, 'x') + "\na.tw\n");
    RunResult r = run_twconv(dir, {"-t", "jsonl", "--files-from", "list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    EXPECT_THAT(r.err, HasSubstr("xxx...xxx"));
    EXPECT_THAT(r.err, HasSubstr("x: a path in list longer than PATH_MAX"));
    EXPECT_THAT(r.err, HasSubstr("3 inputs: 2 converted, 1 failed;"));
}

// Standard input is read once: "-" in a list read from it, or a second
// "-", is an input that fails; the other entries convert as usual.
struct StdinEntryCase {
    const char* name;
    std::vector<std::string> args;
    std::string list;     // the list file "list"
    std::string stdinData;
    std::vector<std::string> statuses; // each record's status, in order
    const char* message;
};

class StdinEntry : public ::testing::TestWithParam<StdinEntryCase> {};

TEST_P(StdinEntry, IsReadOnce) {
    const StdinEntryCase& c = GetParam();
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    dir.write("list", c.list);
    RunSettings settings;
    settings.stdinData = c.stdinData;
    RunResult r = run_twconv(dir, c.args, settings);
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> statuses;
    for (std::size_t at = 0; (at = r.out.find("\"status\":\"", at)) != std::string::npos;) {
        at += 10;
        statuses.push_back(r.out.substr(at, r.out.find('"', at) - at));
    }
    EXPECT_EQ(statuses, c.statuses) << r.out;
    EXPECT_THAT(r.err, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdinEntry,
    ::testing::Values(
        StdinEntryCase{"InAListReadFromStdin", {"-t", "jsonl", "--files-from", "-"}, "", "a.tw\n-\na.tw\n",
                       {"ok", "error", "ok"}, "twconv: stdin: standard input is the list of paths\n"},
        StdinEntryCase{"TwiceInAList", {"-t", "jsonl", "--files-from", "list"}, "-\n-\n", kLetter,
                       {"ok", "error"}, "twconv: stdin: standard input can be read only once\n"},
        StdinEntryCase{"OnTheCommandLineAndInAList", {"-t", "jsonl", "--files-from", "list", "-"}, "a.tw\n-\n",
                       kLetter, {"ok", "ok", "error"}, "twconv: stdin: standard input can be read only once\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// Reads from fd until `want` appears or ten seconds pass.
std::string read_until(int fd, const std::string& want, std::string got = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    // Text from an earlier call can be passed in as got, so a match that has already arrived is
    // found without reading again.
    while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 100};
        // Waiting in steps of 100 ms lets the deadline be checked even when nothing arrives.
        if (poll(&p, 1, 100) != 1) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read of 0 means that all writers have closed the pipe, so what has been gathered is
        // returned without the wanted text.
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

TEST(FilesFrom, EntriesAreConvertedAsTheyCome) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    dir.write("b.tw", tw_document("Second\x14\r\n"));
    const std::string fifo = dir / "list";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The child starts in the scratch folder, so "list" and the entries in it resolve there and
    // records show the short paths.
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    std::vector<std::string> args{TWCONV_PATH, "-q", "-j", "2", "-t", "jsonl", "--files-from", "list"};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, TWCONV_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or the pipe would never report its end
    // after the child exits.
    close(out[1]);
    // Opening a FIFO for writing blocks until a reader opens it, so this waits for the child to
    // reach its list.
    int list = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(list, 0);
    ASSERT_EQ(write(list, "a.tw\n", 5), 5);
    // The first record comes while the list is still open.
    std::string got = read_until(out[0], "}\n");
    EXPECT_THAT(got, HasSubstr("{\"path\":\"a.tw\",\"status\":\"ok\""));
    ASSERT_EQ(write(list, "b.tw\n", 5), 5);
    // Ends the list. Without it the child would wait for more entries and waitpid would not
    // return.
    close(list);
    got = read_until(out[0], "\"path\":\"b.tw\"", got);
    int status = 0;
    waitpid(pid, &status, 0);
    // Each record is a single line, so two newlines in a row do not occur and the read runs until
    // the pipe ends.
    got = read_until(out[0], "\n\n", got); // the rest, up to the end
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 2);
    EXPECT_THAT(got, HasSubstr("Second"));
}

// A sparse file of 4 GiB and one byte: a document from the test's builder,
// then holes; nothing past the limit is read or written.
TEST(FormatLimit, ADocumentOf4GiBOrMoreIsRefusedAtOnce) {
    ScratchDir dir;
    const std::string path = dir.write("huge.tw", kLetter);
    // Growing the file by truncate leaves a hole that takes almost no disk space. The shift is
    // done in 64 bits because 1 << 32 does not fit an int.
    ASSERT_EQ(truncate(path.c_str(), off_t((uint64_t{1} << 32) + 1)), 0);
    const auto start = std::chrono::steady_clock::now();
    RunResult r = run_twconv(dir, {"huge.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "twconv: huge.tw: too large for the format (4 GiB)\n");
    EXPECT_EQ(r.out, "");
    r = run_twconv(dir, {"-t", "jsonl", "huge.tw", "-o", "records.jsonl"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(read_file(dir / "records.jsonl"),
                HasSubstr("\"status\":\"format-limit\",\"error\":\"huge.tw: too large for the format (4 GiB)\""));
    r = run_twconv(dir, {"--output-dir", "od", "huge.tw"});
    EXPECT_EQ(r.exitCode, 1);
    // The refusal comes before any output is prepared, so not even the folder is made.
    EXPECT_FALSE(fs::exists(dir / "od"));
    // Not a time limit: a bound that a decode of 4 GiB could never meet.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(InputLimit, APipeIsRefusedWhenItsCopyReachesTheLimit) {
    ScratchDir dir;
    RunSettings pipe;
    pipe.stdinPipe = true;
    // The input is a little over 2 MiB against a limit of 1 MiB. A pipe has no size to check
    // beforehand, so the limit can be noticed only while copying.
    pipe.stdinData = kLetter + std::string(2 << 20, ' ');
    RunResult r = run_twconv(dir, {"--max-bytes", "1M", "-"}, pipe);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("stdin"));
    EXPECT_THAT(r.err, HasSubstr("1048576"));
    EXPECT_EQ(r.out, "");
}

// The most memory the child used, in KiB.
long peak_kib_of(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& env) {
    std::vector<std::string> all{TWCONV_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The setting goes ahead of the inherited variables, so a lookup that takes the first match
    // finds it even if the caller has set the same name.
    std::vector<std::string> envStrings{env};
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, TWCONV_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, so earlier children do not raise the figure.
    wait4(pid, &status, 0, &usage);
    // A failed run gives -1, which the caller's checks for a value above 0 catch before any
    // comparison.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

TEST(BufferSize, AValueAboveWhatPaysIsCapped) {
    ScratchDir dir;
    std::string body;
    // Each line has 39 bytes, so the body is 7.8 million bytes, far more than the 64 KiB buffer
    // and less than the 16 MiB one.
    for (int i = 0; i < 200000; ++i) body += "A line of the document, long enough.\x14\r\n";
    dir.write("big.tw", tw_document(body, {{1, "\\05;/50;+0A;", "TS10;"}}));
    const long capped = peak_kib_of(dir, {"big.tw"}, "KQ_BUFFER_KIB=64");
    const long asked = peak_kib_of(dir, {"big.tw"}, "KQ_BUFFER_KIB=16384");
    ASSERT_GT(capped, 0);
    ASSERT_GT(asked, 0);
    // 16 MiB asked of a 7 MiB document would hold all of it.
    EXPECT_LT(asked, capped + 2048) << asked << " KiB against " << capped << " KiB";
}

TEST(Messages, NamesAreShownEscapedOnOneLineAndShortened) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"new\nline\x7f.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "twconv: new\\nline\\x7f.tw: No such file or directory\n");
    // The name has 3303 bytes, which is within PATH_MAX but too long for a single file name, so
    // opening it fails. The message keeps both ends and puts dots between them.
    const std::string longName = std::string(150, 'a') + std::string(3000, 'm') + std::string(150, 'z') + ".tw";
    r = run_twconv(dir, {longName});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_THAT(r.err, HasSubstr("aaa...zzz"));
    EXPECT_THAT(r.err, HasSubstr("zzz.tw: "));
    EXPECT_LT(r.err.size(), 300u);
    // The record keeps the whole path.
    r = run_twconv(dir, {"-t", "jsonl", "new\nline.tw"});
    EXPECT_THAT(r.out, HasSubstr("{\"path\":\"new\\nline.tw\",\"status\":\"error\""));
}

// A C1 control (CSI, NEL) in a name is escaped as a C0 one is: a terminal
// would act on it.
TEST(Messages, C1ControlsInNamesAreEscaped) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"a\xC2\x9B" "31m\xC2\x85z.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "twconv: a\\u009b31m\\u0085z.tw: No such file or directory\n");
}

// A page's title is UTF-8 whatever the bytes of the file name it comes from.
TEST(Standalone, ATitleFromANameThatIsNotUtf8HasReplacementCharacters) {
    ScratchDir dir;
    dir.write("caf\xE9.tw", kLetter);
    dir.write("list", "caf\xE9.tw\n");
    RunResult r = run_twconv(dir, {"-t", "html", "-s", "caf\xE9.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("<title>caf\uFFFD.tw</title>"));
    r = run_twconv(dir, {"-t", "html", "-s", "--output-dir", "od", "--files-from", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(read_file(dir / "od/caf\xE9.html"), HasSubstr("<title>caf\uFFFD.tw</title>"));
}

TEST(Metadata, OneJsonObjectPerInput) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    RunResult r = run_twconv(dir, {"--metadata", "a.tw", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_THAT(r.out, ::testing::StartsWith("{\"path\":\"a.tw\",\"bytes_in\":" + std::to_string(kLetter.size()) + ","));
    r = run_twconv(dir, {"--metadata", "--output-dir", "od", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(read_file(dir / "od/a.json"), ::testing::StartsWith("{\"path\":\"a.tw\",\"bytes_in\":"));
    // Each line names its input, a failed one too, so that lines match inputs.
    r = run_twconv(dir, {"-j", "4", "--metadata", "a.tw", "missing.tw", "a.tw"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string failed = "{\"path\":\"missing.tw\",\"error\":\"missing.tw: No such file or directory\"}\n";
    EXPECT_THAT(r.out, HasSubstr("}\n" + failed + "{\"path\":\"a.tw\","));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

// Another type of file among the inputs: an input failure (exit 1) whose
// record says what it was taken for; --force converts it.
TEST(Identification, AnotherTypeOfFileIsAnInputFailureUnlessForced) {
    ScratchDir dir;
    dir.write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(13, '\0'));
    dir.write("a.tw", tw_document("Text\x14\r\n"));
    RunResult r = run_twconv(dir, {"picture.png", "a.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("twconv: picture.png: not a TotalWord document (PNG image data"));
    EXPECT_THAT(r.out, HasSubstr("Text\n"));
    r = run_twconv(dir, {"-t", "jsonl", "picture.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.out, HasSubstr("\"status\":\"not-totalword\""));
    EXPECT_THAT(r.out, HasSubstr(",\"type\":\"PNG image data"));
    r = run_twconv(dir, {"--force", "picture.png"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The code page: guessed unless given, and the hash unless turned off.
TEST(Identification, CodepageAutoAndNoHash) {
    ScratchDir dir;
    dir.write("w.tw", tw_document("caf\xe9 cr\xe8me d\xe9j\xe0 \xe9t\xe9\x14\r\n"));
    RunResult r = run_twconv(dir, {"--metadata", "w.tw"});
    EXPECT_THAT(r.out, HasSubstr("\"codepage\":1252,"));
    EXPECT_THAT(r.out, HasSubstr("\"codepage_detected\":true,\"sha256\":\""));
    r = run_twconv(dir, {"--metadata", "--codepage", "437", "--no-hash", "w.tw"});
    EXPECT_THAT(r.out, HasSubstr("\"codepage\":437,"));
    EXPECT_THAT(r.out, HasSubstr("\"codepage_detected\":false,\"sha256\":null}"));
}

} // namespace
} // namespace kqtest
