// Batches that tell the truth: --fail-fast that writes nothing past the
// failure, output failures counted as failures, and no need of TMPDIR for a
// batch to standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doc_builder.h"
#include "twconv_runner.h"

namespace kqtest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

TEST(FailFast, WritesNothingPastTheFailingInput) {
    ScratchDir dir;
    std::vector<std::string> args{"--fail-fast", "-j", "8", "-t", "jsonl", "--output-dir", "od"};
    for (int i = 0; i < 201; ++i) {
        const std::string name = "in/d" + std::to_string(i) + ".tw";
        // d9.tw is named but not written, so the tenth of 201 inputs fails. With eight jobs,
        // inputs after it can be at work by then, and none of their outputs may show.
        if (i != 9) dir.write(name, tw_document("Document " + std::to_string(i) + "\x14\r\n"));
        args.push_back(name);
    }
    RunResult r = run_twconv(dir, args);
    EXPECT_EQ(r.exitCode, 1);
    // The folder part of an input's path is kept below the output folder: in/d0.tw gives
    // od/in/d0.txt. The records themselves go to standard output.
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) expected.push_back("in/d" + std::to_string(i) + ".txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.files("od"), expected);
    // Nine records of conversions and one of the failure make 10 lines. The 191 inputs not done
    // get no record: 9 + 1 + 191 = 201.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10);
    EXPECT_THAT(r.out, HasSubstr("{\"path\":\"in/d9.tw\",\"status\":\"error\""));
    EXPECT_THAT(r.err, HasSubstr("twconv: 201 inputs: 9 converted, 1 failed, 191 not done;"));
}

TEST(OutputFailure, IsAFailureOfThatInputNotAConversion) {
    ScratchDir dir;
    dir.write("a.tw", tw_document("One\x14\r\n"));
    dir.write("b.tw", tw_document("Two\x14\r\n"));
    RunSettings closed;
    closed.stdoutClosed = true;
    RunResult r = run_twconv(dir, {"-j", "1", "a.tw", "b.tw"}, closed);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("twconv: standard output: cannot write: Bad file descriptor\n"));
    // A dead output ends the batch even without --fail-fast: a.tw is the failure, and b.tw counts
    // as not done rather than as a second failure.
    EXPECT_THAT(r.err, HasSubstr("2 inputs: 0 converted, 1 failed, 1 not done;"));
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"a.tw", "b.tw"}));

    RunSettings full;
    full.stdoutPath = "/dev/full";
    r = run_twconv(dir, {"-t", "jsonl", "a.tw", "b.tw"}, full);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("standard output: cannot write: No space left on device"));
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr(" 2 converted")));
}

// Documents whose outputs outgrow the window in memory.
std::vector<std::string> large_documents(const ScratchDir& dir, int count) {
    std::vector<std::string> names;
    for (int d = 0; d < count; ++d) {
        std::string body;
        for (int line = 0; line < 12000; ++line)
            body += "Document " + std::to_string(d) + " line " + std::to_string(line) + " with <html> & text\x14\r\n";
        names.push_back("big" + std::to_string(d) + ".tw");
        dir.write(names.back(), tw_document(body));
    }
    return names;
}

TEST(TempFolder, ABatchToStandardOutputNeedsNone) {
    ScratchDir dir;
    std::vector<std::string> inputs = large_documents(dir, 4);
    std::vector<std::string> args{"-q", "-t", "html"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    auto with_jobs = [&](const char* jobs) {
        std::vector<std::string> a = args;
        a.insert(a.begin(), {"-j", jobs});
        return a;
    };
    RunResult one = run_twconv(dir, with_jobs("1"));
    ASSERT_EQ(one.exitCode, 0) << one.err;
    RunSettings noTemp;
    // The run with one job, made with the usual TMPDIR, is the reference. Here the folder does not
    // exist, so opening a temporary file in it would fail.
    noTemp.env = {"TMPDIR=" + (dir / "no-such-folder")};
    RunResult four = run_twconv(dir, with_jobs("4"), noTemp);
    EXPECT_EQ(four.exitCode, 0) << four.err;
    // A plain comparison in EXPECT_TRUE keeps megabytes of output out of the failure message,
    // where EXPECT_EQ would print both strings.
    EXPECT_TRUE(four.out == one.out) << "outputs differ";
    // Guards the premise: 4 documents of 12000 lines must give over 4 MiB, more than 87 bytes a
    // line. Small outputs would prove nothing about temporary files.
    EXPECT_GT(one.out.size(), std::size_t(4) << 20);
}

TEST(TempFolder, AFailureNamesTheOutputAndTheFolder) {
    ScratchDir dir;
    std::vector<std::string> inputs = large_documents(dir, 1);
    RunSettings noTemp;
    noTemp.env = {"TMPDIR=" + (dir / "no-such-folder")};
    // A jsonl record holds its content until it is complete.
    RunResult r = run_twconv(dir, {"-t", "jsonl", inputs[0]}, noTemp);
    // A temporary file that cannot be made counts against the output, hence 3 and not 1, though
    // the message also names the input.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("twconv: standard output: cannot keep the output of big0.tw in a temporary "
                                 "file in " + (dir / "no-such-folder") + ": No such file or directory\n"));
}

} // namespace
} // namespace kqtest
