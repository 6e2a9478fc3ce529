// The command line: help and version, usage errors, failing inputs and
// outputs, and the exit code of each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "doc_builder.h"
#include "letter_document.h"
#include "twconv_runner.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;


TEST(Cli, HelpGoesToStandardOutputWithTheExitCodes) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Help that was asked for is a result, not a complaint, so standard error stays empty and the
    // text can be piped.
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, HasSubstr("Usage: twconv"));
    EXPECT_THAT(r.out, HasSubstr("Exit codes:"));
    EXPECT_THAT(r.out, HasSubstr("4  the filter module could not be loaded"));
    EXPECT_THAT(r.out, HasSubstr("--files-from"));
}

TEST(Cli, VersionGoesToStandardOutput) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // TWCONV_VERSION is joined to its neighbours by literal concatenation, so the build must
    // define it as a quoted string; a bare 1.2 would not compile.
    EXPECT_EQ(r.out, "twconv " TWCONV_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

// Help and version that cannot be written are a failed output.
TEST(Cli, HelpAndVersionIntoAFullDeviceAreExitThree) {
    ScratchDir dir;
    RunSettings full;
    // Opening /dev/full succeeds and writing to it fails with ENOSPC, so the error shows only if
    // the program checks its writes, including what is still buffered when it ends.
    full.stdoutPath = "/dev/full";
    for (const char* option : {"--help", "--version"}) {
        RunResult r = run_twconv(dir, {option}, full);
        EXPECT_EQ(r.exitCode, 3) << option;
        EXPECT_EQ(r.err, "twconv: standard output: cannot write: No space left on device\n") << option;
    }
}

// A closed standard input is not an empty document.
TEST(Cli, AClosedStandardInputIsAnInputError) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    RunSettings closed;
    closed.stdinClosed = true;
    // The good input comes first, so the run has one record of success before the closed
    // descriptor is met; the failure of "-" must still decide the exit code.
    RunResult r = run_twconv(dir, {"-t", "jsonl", "a.tw", "-"}, closed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("twconv: stdin: Bad file descriptor\n"));
    // The record keeps the path as it was given, "-", while the message on standard error calls
    // the same input "stdin".
    EXPECT_THAT(r.out, HasSubstr("{\"path\":\"-\",\"status\":\"error\""));
    // Now the list itself cannot be read. There is no entry to count, so the whole of standard
    // error is this one message, without a summary line.
    r = run_twconv(dir, {"--files-from", "-"}, closed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "twconv: stdin: Bad file descriptor\n");
}

// One refused command line. The name becomes part of the test's name, so it must be unique in the
// suite and hold only letters and digits. The message is a substring of standard error; where it
// ends in a newline it also pins the end of the line, so nothing may follow the quoted value.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, GoesToStandardErrorWithExitCodeTwo) {
    ScratchDir dir;
    // The input that most cases name does exist, so a refusal comes from the options and not from
    // a missing file.
    dir.write("a.tw", kLetter);
    RunResult r = run_twconv(dir, GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // The complaint must come first on standard error. A case whose message itself begins with
    // "twconv: " thereby also pins which of two mistakes is reported.
    EXPECT_THAT(r.err, StartsWith("twconv: "));
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    // A refused command line must leave the folder as it was: with -o x, for example, no file x
    // may appear, not even an empty one.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"a.tw"});
}

// Each row is refused before any conversion. TwoInputsOneOutput gives a.tw and ./a.tw, different
// spellings that both lead to out/a.txt. JsonFromAList names a single list, yet is refused as
// several inputs would be, since a list may hold any number of paths. When a message in the
// program changes, the matching rows here must change with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageCase{"NoInput", {}, "no input"},
        UsageCase{"UnknownFormat", {"-t", "pdf", "a.tw"}, "pdf"},
        UsageCase{"UnknownCodePage", {"--codepage", "999", "a.tw"}, "999"},
        UsageCase{"UnknownOption", {"--frobnicate", "a.tw"}, "frobnicate"},
        UsageCase{"NegativeJobs", {"-j", "-1", "a.tw"}, "-j"},
        UsageCase{"StandaloneWithoutHtml", {"-s", "a.tw"}, "--standalone applies to -t html"},
        UsageCase{"NulWithoutList", {"-0", "a.tw"}, "-0 applies to --files-from"},
        UsageCase{"StdinTwice", {"-", "-"}, "standard input can be read only once"},
        UsageCase{"StdinAndListFromStdin", {"--files-from", "-", "-"}, "only once"},
        UsageCase{"OutputAndOutputDir", {"-o", "x", "--output-dir", "d", "a.tw"}, "-t jsonl"},
        UsageCase{"OutputIsTheInput", {"-o", "a.tw", "a.tw"}, "a.tw: is an input"},
        UsageCase{"TwoInputsOneOutput", {"--output-dir", "out", "a.tw", "./a.tw"}, "out/a.txt"},
        // Every value is checked before anything runs, with the values allowed.
        UsageCase{"EmptyCodePage", {"--codepage", "", "a.tw"}, "--codepage must be auto, 437, 850 or 1252, not ''\n"},
        UsageCase{"EmptyCodePageAfterEquals", {"--codepage=", "a.tw"}, "--codepage must be auto, 437, 850 or 1252, not ''\n"},
        UsageCase{"EmptyFormat", {"--format=", "a.tw"}, "not ''\n"},
        UsageCase{"FormatXml", {"-t", "xml", "a.tw"}, "-t/--format must be text, html, json, jsonl, markdown (md), raw, docx or odt, not 'xml'\n"},
        UsageCase{"FormatNumber", {"-t", "1", "a.tw"}, "-t/--format must be text"},
        UsageCase{"EmptyOutput", {"-o", "", "a.tw"}, "-o/--output needs a path, not ''"},
        UsageCase{"EmptyOutputAfterEquals", {"--output=", "a.tw"}, "-o/--output needs a path, not ''"},
        UsageCase{"EmptyOutputDir", {"--output-dir", "", "a.tw"}, "--output-dir needs a path, not ''"},
        UsageCase{"EmptyList", {"--files-from="}, "--files-from needs a path"},
        UsageCase{"EmptyInput", {""}, "an input path is empty"},
        UsageCase{"TooManyJobs", {"-j", "5000", "a.tw"}, "-j/--jobs must be a whole number from 0 to 4096, not '5000'"},
        UsageCase{"JobsNotANumber", {"-j", "4x", "a.tw"}, "not '4x'"},
        UsageCase{"UnknownCommands", {"--commands", "hide", "a.tw"}, "--commands must be drop or keep, not 'hide'"},
        UsageCase{"UnknownContent", {"-t", "jsonl", "--content", "html", "a.tw"}, "--content must be text or markdown"},
        UsageCase{"ContentWithoutJsonl", {"--content", "markdown", "a.tw"}, "--content applies to -t jsonl only"},
        UsageCase{"NoTablesWithText", {"--no-tables", "a.tw"}, "--no-tables applies to -t html and -t markdown"},
        // A --content that names the default is still refused outside jsonl,
        // after --standalone and before --no-tables.
        UsageCase{"DefaultContentBeforeNoTables", {"--content", "text", "--no-tables", "a.tw"},
                  "twconv: --content applies to -t jsonl only\n"},
        UsageCase{"StandaloneBeforeDefaultContent", {"-s", "--content", "text", "a.tw"},
                  "twconv: --standalone applies to -t html only\n"},
        UsageCase{"CodePageWithALeadingZero", {"--codepage", "0437", "a.tw"},
                  "--codepage must be auto, 437, 850 or 1252, not '0437'\n"},
        UsageCase{"MetadataWithFormat", {"--metadata", "-t", "html", "a.tw"}, "--metadata writes the metadata alone"},
        UsageCase{"MaxBytesMalformed", {"--max-bytes", "1X", "a.tw"}, "--max-bytes must be a size from 1 to 4G (e.g. 100M), not '1X'"},
        UsageCase{"MaxBytesPastTheFormat", {"--max-bytes", "5G", "a.tw"}, "--max-bytes must be a size from 1 to 4G"},
        UsageCase{"MaxBytesZero", {"--max-bytes", "0", "a.tw"}, "--max-bytes must be"},
        UsageCase{"MaxCharsNegative", {"--max-chars", "-5", "a.tw"}, "--max-chars must be a whole number above 0, not '-5'"},
        UsageCase{"TimeoutMalformed", {"--timeout", "soon", "a.tw"}, "--timeout must be a number of seconds above 0 (e.g. 2.5), not 'soon'"},
        UsageCase{"TimeoutZero", {"--timeout", "0", "a.tw"}, "--timeout must be"},
        // Several whole documents one after another would be none.
        UsageCase{"SeveralJsonToOneOutput", {"-t", "json", "a.tw", "a.tw"},
                  "-t json writes one whole document per input: for several give --output-dir DIR (or -t jsonl, one record a line)\n"},
        UsageCase{"SeveralPagesToOneOutput", {"-t", "html", "-s", "-o", "p.html", "a.tw", "a.tw"},
                  "-t html -s writes one whole document per input: for several give --output-dir DIR\n"},
        UsageCase{"SeveralPackagesToOneOutput", {"-t", "docx", "-o", "p.docx", "a.tw", "a.tw"}, "-t docx writes one whole"},
        UsageCase{"JsonFromAList", {"-t", "json", "--files-from", "a.tw"}, "-t json writes one whole"},
        // An empty limit is no "no limit".
        UsageCase{"EmptyMaxBytes", {"--max-bytes=", "a.tw"}, "--max-bytes must be a size from 1 to 4G (e.g. 100M), not ''\n"},
        UsageCase{"EmptyMaxBytesArgument", {"--max-bytes", "", "a.tw"}, "--max-bytes must be a size from 1 to 4G"},
        UsageCase{"EmptyMaxChars", {"--max-chars=", "a.tw"}, "--max-chars must be a whole number above 0, not ''\n"},
        UsageCase{"EmptyTimeout", {"--timeout", "", "a.tw"}, "--timeout must be a number of seconds above 0 (e.g. 2.5), not ''\n"},
        // A control character in a value is shown escaped, on one line.
        UsageCase{"ValueWithNewline", {"-t", "te\nxt", "a.tw"}, "not 'te\\nxt'\nTry"}),
    [](const auto& p) { return std::string(p.param.name); });

// One run that starts but fails. The expected exit code tells the kinds apart: 1 for an input, 3
// for an output, 4 for the filter module. As above, the name must be usable in a test name and the
// message is a substring of standard error.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
};

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, NamesTheFileAndLeavesNothingBehind) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    dir.write("sub/b.tw", kLetter);
    dir.write("blocker", "a file where a folder is wanted");
    // This file sits where sub/b.tw needs a folder: with --output-dir o its output would be
    // o/sub/b.txt, and o/sub cannot be both. An input at the top, such as a.tw, is not hindered
    // and can become o/a.txt.
    dir.write("o/sub", "a file where the output folder o/sub is wanted");
    RunResult r = run_twconv(dir, GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_THAT(r.err, HasSubstr(GetParam().message));
    // A superset and not equality, because a case with several inputs may rightly add the output
    // of one that converts. What must hold is that the four files written above are still there.
    EXPECT_THAT(dir.files(), ::testing::IsSupersetOf({"a.tw", "blocker", "o/sub", "sub/b.tw"}));
    // Temporary files are known here by "twconv-" in their names. If the program names them
    // otherwise, this loop passes without checking anything.
    for (const std::string& f : dir.files())
        EXPECT_THAT(f, ::testing::Not(HasSubstr("twconv-"))) << "temporary file left: " << f;
}

// HighestCodeWins runs three inputs: missing.tw fails with 1, sub/b.tw fails with 3 because o/sub
// is a file, and a.tw has nothing in its way. The exit code is the greater of 1 and 3, not the
// first or the last one met. Its message spans two lines, so it also pins that failures are
// reported in the order of the inputs.
INSTANTIATE_TEST_SUITE_P(
    Cases, Failure,
    ::testing::Values(
        FailureCase{"Missing", {"missing.tw"}, 1, "twconv: missing.tw: No such file or directory\n"},
        FailureCase{"Directory", {"sub"}, 1, "twconv: sub: Is a directory\n"},
        FailureCase{"MissingList", {"--files-from", "nolist"}, 1, "twconv: nolist: No such file"},
        FailureCase{"OutputFolderMissing", {"-o", "nofolder/x.txt", "a.tw"}, 3, "nofolder/x.txt: cannot create"},
        FailureCase{"OutputDirIsAFile", {"--output-dir", "blocker", "a.tw"}, 3, "blocker: cannot create"},
        FailureCase{"InputUnderAFile", {"blocker/c.tw"}, 1, "twconv: blocker/c.tw: Not a directory\n"},
        FailureCase{"OutputFolderUnderAFile", {"--output-dir", "o", "sub/b.tw"}, 3, "o/sub/b.txt: cannot create its folder"},
        FailureCase{"ModuleMissing", {"--module", "/nonexistent/libkq_tw.so", "a.tw"}, 4, "cannot load /nonexistent/libkq_tw.so"},
        // An input failure and an output failure: the higher code wins.
        FailureCase{"HighestCodeWins", {"--output-dir", "o", "missing.tw", "sub/b.tw", "a.tw"}, 3, "twconv: missing.tw: No such file or directory\ntwconv: o/sub/b.txt: cannot create its folder"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Cli, MissingInputWithOutputFileCreatesNoFileAndKeepsAnOldOne) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"-o", "out.txt", "missing.tw"});
    EXPECT_EQ(r.exitCode, 1);
    // The output must not be created before the input is known to be readable; an empty out.txt
    // would look like a converted empty document.
    EXPECT_EQ(dir.files(), std::vector<std::string>{});

    dir.write("out.txt", "old");
    r = run_twconv(dir, {"-o", "out.txt", "missing.tw"});
    EXPECT_EQ(r.exitCode, 1);
    // The same rule with something to lose: truncating out.txt at the start would destroy the old
    // content although nothing replaces it.
    EXPECT_EQ(read_file(dir / "out.txt"), "old");
}

TEST(Cli, OutputFileReplacesAnOldOneWhole) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    // The old content has 39 bytes and the new 17, so writing over the file in place without
    // truncating it would leave a tail of 22 old bytes.
    dir.write("out.txt", "old content that is longer than the new");
    RunResult r = run_twconv(dir, {"-o", "out.txt", "a.tw"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "out.txt"), "Hellobold world \n");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.tw", "out.txt"}));
    struct stat st {};
    ASSERT_EQ(stat((dir / "out.txt").c_str(), &st), 0);
    // POSIX umask reports the mask only by setting a new one, so it is set to 0 and put back at
    // once. The mask belongs to the whole process: a file created between the two calls would get
    // too wide a mode.
    mode_t mask = umask(0);
    umask(mask);
    // The output gets the mode of an ordinarily created file: with a mask of 022, 0666 becomes
    // 0644. A file made by mkstemp has 0600, and would fail here if it were renamed into place
    // unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Cli, FullStandardOutputIsAnOutputFailure) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    RunSettings full;
    full.stdoutPath = "/dev/full";
    RunResult r = run_twconv(dir, {"a.tw"}, full);
    EXPECT_EQ(r.exitCode, 3);
    // The whole of standard error is compared, so a single input must give its one message and no
    // summary of the batch.
    EXPECT_EQ(r.err, "twconv: standard output: cannot write: No space left on device\n");
}

TEST(Cli, UnreadableInputIsAnInputFailure) {
    // Root may read a file of mode 0, so the run would succeed and the test would fail for no
    // fault of the program.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    ScratchDir dir;
    std::string path = dir.write("secret.tw", kLetter);
    // The mode is taken away after the content is written. Removing the file later needs rights on
    // the folder and not on the file.
    chmod(path.c_str(), 0);
    RunResult r = run_twconv(dir, {"secret.tw"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "twconv: secret.tw: Permission denied\n");
}

TEST(Cli, StandardInputFromAFileOrAPipe) {
    ScratchDir dir;
    RunSettings fromFile;
    fromFile.stdinData = kLetter;
    // Copied after stdinData is set, so both runs get the same bytes and differ only in the kind
    // of descriptor. A pipe cannot be seeked or measured beforehand, a file can.
    RunSettings fromPipe = fromFile;
    fromPipe.stdinPipe = true;
    for (const RunSettings& s : {fromFile, fromPipe}) {
        RunResult r = run_twconv(dir, {"-t", "text", "-"}, s);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Hellobold world \n");
        r = run_twconv(dir, {"-t", "jsonl", "-"}, s);
        // bytes_in must be the full size for the pipe too, where it is known only once the input
        // has been read to its end.
        EXPECT_THAT(r.out, StartsWith("{\"path\":\"-\",\"status\":\"ok\",\"error\":null,\"bytes_in\":"
                                      + std::to_string(kLetter.size()) + ","));
    }
}

TEST(Cli, MalformedBufferSizeIsAWarning) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    RunSettings malformed;
    malformed.env = {"KQ_BUFFER_KIB=abc"};
    RunResult r = run_twconv(dir, {"a.tw"}, malformed);
    // A bad setting in the environment does not stop the run, unlike a bad option, which ends with
    // 2: the text is still written, and only standard error tells of it.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Hellobold world \n");
    EXPECT_EQ(r.err, "twconv: warning: KQ_BUFFER_KIB must be a whole number of KiB above 0, not "
                     "'abc'; using the module's default\n");
}

TEST(Cli, EmptyListConvertsNothing) {
    ScratchDir dir;
    // Two newlines make two empty entries, and both are skipped. An empty path on the command line
    // is a usage error instead, and so is giving no input at all; a list without paths is a batch
    // of none, and succeeds.
    dir.write("empty.list", "\n\n");
    RunResult r = run_twconv(dir, {"--files-from", "empty.list"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

} // namespace
} // namespace kqtest
