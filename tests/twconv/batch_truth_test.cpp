// Batches that scale and tell the truth: the same bytes at one worker and
// at every core over many generated documents, --fail-fast that writes
// nothing past the failure, output failures counted as failures, and no
// need of TMPDIR for a batch to standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "doc_builder.h"
#include "twconv_runner.h"

extern char** environ;

namespace kqtest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The records' times set to 0 (by hand: a regex over megabytes is slow in a
// debug build).
std::string without_ms(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const std::string key = "\"ms\":";
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(key, from)) != std::string::npos;) {
        at += key.size();
        out.append(s, from, at - from);
        out += '0';
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        from = at;
    }
    out.append(s, from);
    return out;
}

// Runs twgen for each argument list, a few at a time.
void run_twgen(const std::vector<std::vector<std::string>>& jobs) {
    std::vector<pid_t> running;
    auto reap = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "twgen failed";
        std::erase(running, pid);
    };
    for (std::vector<std::string> args : jobs) {
        while (running.size() >= 16) reap();
        args.insert(args.begin(), TWGEN_PATH);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TWGEN_PATH, nullptr, nullptr, argv.data(), environ), 0);
        running.push_back(pid);
    }
    while (!running.empty()) reap();
}

constexpr int kGenerated = 250;
constexpr int kDocuments = 2000;

// 250 generated documents of 4 KiB, two of them of 1 MiB (so that their
// output outgrows the window in memory), and a list of 2,000 entries that
// names each of them eight times in a scattered order (a twgen run per
// document is what costs, under the sanitizers above all).
class ManyDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<ScratchDir>();
        std::vector<std::vector<std::string>> jobs;
        for (int i = 1; i <= kGenerated; ++i)
            jobs.push_back({"--size", i % 125 == 0 ? "1M" : "4K", "--seed", std::to_string(i), "-o",
                            *dir_ / ("d" + std::to_string(i) + ".tw")});
        run_twgen(jobs);
        std::string list;
        for (int k = 0; k < kDocuments; ++k) list += "d" + std::to_string(k * 7919 % kGenerated + 1) + ".tw\n";
        dir_->write("list", list);
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::unique_ptr<ScratchDir> dir_;
};
std::unique_ptr<ScratchDir> ManyDocuments::dir_;

TEST_F(ManyDocuments, OneWorkerAndEveryCoreGiveTheSameBytes) {
    const std::string cores = std::to_string(std::max(2u, std::thread::hardware_concurrency()));
    for (const char* format : {"text", "jsonl"}) {
        RunResult one = run_twconv(*dir_, {"-q", "-t", format, "-j", "1", "--files-from", "list"});
        RunResult all = run_twconv(*dir_, {"-q", "-t", format, "-j", cores, "--files-from", "list"});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        ASSERT_EQ(all.exitCode, 0) << all.err;
        EXPECT_GT(one.out.size(), std::size_t(kDocuments) * 1000) << format;
        EXPECT_TRUE(without_ms(one.out) == without_ms(all.out)) << format << ": outputs differ";
    }
}

TEST(FailFast, WritesNothingPastTheFailingInput) {
    ScratchDir dir;
    std::vector<std::string> args{"--fail-fast", "-j", "8", "-t", "jsonl", "--output-dir", "od"};
    for (int i = 0; i < 201; ++i) {
        const std::string name = "in/d" + std::to_string(i) + ".tw";
        if (i != 9) dir.write(name, tw_document("Document " + std::to_string(i) + "\x14\r\n"));
        args.push_back(name);
    }
    RunResult r = run_twconv(dir, args);
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) expected.push_back("in/d" + std::to_string(i) + ".txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.files("od"), expected);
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
    noTemp.env = {"TMPDIR=" + (dir / "no-such-folder")};
    RunResult four = run_twconv(dir, with_jobs("4"), noTemp);
    EXPECT_EQ(four.exitCode, 0) << four.err;
    EXPECT_TRUE(four.out == one.out) << "outputs differ";
    EXPECT_GT(one.out.size(), std::size_t(4) << 20);
}

TEST(TempFolder, AFailureNamesTheOutputAndTheFolder) {
    ScratchDir dir;
    std::vector<std::string> inputs = large_documents(dir, 1);
    RunSettings noTemp;
    noTemp.env = {"TMPDIR=" + (dir / "no-such-folder")};
    // A jsonl record holds its content until it is complete.
    RunResult r = run_twconv(dir, {"-t", "jsonl", inputs[0]}, noTemp);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_THAT(r.err, HasSubstr("twconv: standard output: cannot keep the output of big0.tw in a temporary "
                                 "file in " + (dir / "no-such-folder") + ": No such file or directory\n"));
}

} // namespace
} // namespace kqtest
