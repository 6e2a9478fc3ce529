// twgen as a command: help and version, usage errors, atomic output, and
// the same bytes as the generator gives in this process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "twgen/samples.h"
#include "twgen_test_support.h"

// Runs the built twgen program as a separate process and checks its exit code, its two output
// streams and the files it leaves. Each test works in a folder of its own, and run() deletes its
// capture files from there, so leftovers() lists just what the program or the test itself put in
// the folder. The signal test starts the program with posix_spawn instead, because it needs the
// process id while the program is still writing.
extern char** environ;

namespace twgentest {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int exitCode;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison, not as an exception.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TwgenCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("twgen_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    CommandResult run(const std::string& args) {
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        // The shell splits args at spaces and nothing is quoted, so no single argument, nor the
        // folder's path, may hold a space or a shell character.
        const std::string command =
            std::string(KQ_TWGEN_PATH) + " " + args + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        // A braced list is evaluated left to right, so both files are read before the lines below
        // remove them. A shell that did not exit normally gives -1, which no test expects.
        CommandResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(TwgenCommand, HelpAndVersionGoToStandardOutput) {
    CommandResult help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--size"), std::string::npos);
    EXPECT_NE(help.out.find("Exit codes"), std::string::npos);
    EXPECT_EQ(help.err, "");
    CommandResult version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("twgen ", 0), 0u);
}

TEST_F(TwgenCommand, UsageErrorsExitWith2OnStandardError) {
    for (const char* args : {"--nosuch", "--size 12X", "--mix colour=2", "--layouts 997",
                             "--sample memo", "--sample letter --seed 3", "extra"}) {
        SCOPED_TRACE(args);
        // Naming an output file in each case lets the last check catch a program that creates it
        // before it has checked its arguments.
        CommandResult r = run(std::string(args) + " -o " + (dir_ / "doc.tw").string());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(TwgenCommand, WritesTheGeneratorsBytesToAFile) {
    const fs::path doc = dir_ / "doc.tw";
    CommandResult r = run("--size 50K --seed 9 --mix tables --layouts 30 -o " + doc.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(doc), generated(generator_options(50 << 10, 9, "tables", 30)));
    EXPECT_EQ(leftovers(), std::vector<std::string>{"doc.tw"}); // no temporary file stays
}

// The temporary's hidden name is short: a name as long as a file name may
// be is written, not refused as too long.
TEST_F(TwgenCommand, WritesAFileWhoseNameIsAsLongAsNamesGo) {
    // 252 letters and the 3 bytes of ".tw" make 255, the usual longest file name on Linux file
    // systems.
    const std::string name = std::string(255 - 3, 'n') + ".tw";
    const fs::path doc = dir_ / name;
    CommandResult r = run("--size 2000 -o " + doc.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(doc).size(), 2000u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{name});
}

TEST_F(TwgenCommand, ReplacesAnExistingFileWhole) {
    const fs::path doc = dir_ / "doc.tw";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the program runs.
    std::ofstream(doc) << "old contents";
    EXPECT_EQ(run("--size 2000 -o " + doc.string()).exitCode, 0);
    EXPECT_EQ(slurp(doc).size(), 2000u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{"doc.tw"});
}

TEST_F(TwgenCommand, WritesSamplesAndToStandardOutput) {
    CommandResult r = run("--sample report");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, twgen::sample_document("report"));
}

TEST_F(TwgenCommand, AnUnwritableOutputExitsWith1NamingTheFile) {
    const fs::path doc = dir_ / "missing" / "doc.tw";
    CommandResult r = run("--size 1000 -o " + doc.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(doc.string()), std::string::npos) << r.err;
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(TwgenCommand, ATerminatedRunLeavesNothingBehind) {
    const std::string program = KQ_TWGEN_PATH, out = (dir_ / "doc.tw").string();
    // 64G keeps the program writing long enough for the signal to arrive midway. argv points into
    // these strings, so args must not change before the spawn.
    std::vector<std::string> args = {program, "--size", "64G", "-o", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The temporary gets a name (as where the file system has no unnamed
    // files), so that there is something for the signal to leave behind.
    std::string named = "TWCONV_NAMED_TEMPORARIES=1";
    std::vector<char*> env = {named.data()};
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
    // Wait for the temporary file, so that the signal comes while it is written.
    bool writing = false;
    // At most 20000 waits of 500 microseconds, about 10 seconds, before the test gives up on
    // seeing a file.
    for (int i = 0; i < 20000 && !writing; ++i) {
        writing = !leftovers().empty();
        if (!writing) ::usleep(500);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(writing) << "no temporary file appeared";
    // The program's handler raises the signal again with its default action, so the parent must
    // see a death by SIGTERM, not an exit code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(TwgenCommand, ADeviceIsWrittenInPlace) {
    EXPECT_EQ(run("--size 100K -o /dev/null").exitCode, 0);
    // Renaming a temporary file over the path would leave a regular file where the device was.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

} // namespace
} // namespace twgentest
