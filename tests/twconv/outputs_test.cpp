// Where -o and --output-dir write: through what is not a regular file, to
// what a symbolic link names, keeping mode, owner and links, inside the
// output folder whatever links there point to; nothing left behind on a
// signal; a closed pipe on standard output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "doc_builder.h"
#include "letter_document.h"
#include "twconv_runner.h"

extern char** environ;

namespace kqtest {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;


// What a pipe or socket holds now, without waiting for more.
std::string drain(int fd) {
    // The zero timeout makes poll() return at once, so an empty pipe ends the loop instead of
    // blocking the test. A hang-up without data lacks POLLIN and ends it too, and the round limit
    // caps the total at 1000 reads of 4096 bytes.
    std::string got;
    char buffer[4096];
    for (int rounds = 0; rounds < 1000; ++rounds) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLIN) == 0) break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

// Uses lstat(), so a symbolic link is reported as S_IFLNK and not as the type of its target. A
// path that cannot be examined gives 0, which equals none of the types the tests compare with.
mode_t file_type(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST(OutputThrough, AFifoIsWrittenNotReplaced) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, so that twconv's open finds a reader.
    int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    RunResult r = run_twconv(dir, {"-o", "fifo", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The bytes are still there after twconv has exited because the test's own descriptor keeps
    // the FIFO open. The text is short enough to fit the pipe buffer, so twconv needs no one
    // reading while it runs.
    EXPECT_EQ(drain(held), kLetterText);
    EXPECT_EQ(file_type(fifo), S_IFIFO);
    close(held);
}

TEST(OutputThrough, ACharacterDeviceIsWrittenNotReplaced) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    std::string device = dir / "null";
    int pty = -1;
    // Device 1, 3 is the null device on Linux. Making a node usually takes root, so an ordinary
    // user ends up in the branch below.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // No right to make a device here: a terminal's is one too.
        pty = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(pty, 0);
        // The terminal's other side can be opened by name only after grantpt() and unlockpt(). The
        // master stays open in pty until the run is over, since closing it would take the terminal
        // away.
        ASSERT_EQ(grantpt(pty), 0);
        ASSERT_EQ(unlockpt(pty), 0);
        device = ptsname(pty);
    }
    struct stat before {};
    ASSERT_EQ(stat(device.c_str(), &before), 0);
    RunResult r = run_twconv(dir, {"-o", device, "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat after {};
    ASSERT_EQ(stat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    // The same inode and device number show that the node itself survived. A file renamed over it
    // would have another inode and would not be a character device.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    if (pty >= 0) close(pty);
}

TEST(OutputThrough, ASocketIsConnectedTo) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    const std::string path = dir / "sock";
    // Non-blocking: a twconv that never connected must fail the test, not hang it.
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for a final null: path.copy() adds none, and the
    // terminator comes from the zero-initialised address.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    // The connection waits in the backlog; the output fits the socket buffer.
    RunResult r = run_twconv(dir, {"-o", "sock", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // twconv has already exited here, but a connection it made still waits in the backlog with its
    // data. If it made none, accept4() fails at once and the assertion below reports it.
    int conn = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
    ASSERT_GE(conn, 0);
    EXPECT_EQ(drain(conn), kLetterText);
    EXPECT_EQ(file_type(path), S_IFSOCK);
    close(conn);
    close(listener);
}

TEST(OutputThrough, ALinkToStandardOutputWritesStandardOutput) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    // /proc/self is resolved by whichever process opens it, so inside twconv the link names
    // twconv's own standard output, not the test's.
    ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "to-stdout").c_str()), 0);
    RunResult r = run_twconv(dir, {"-o", "to-stdout", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kLetterText);
    EXPECT_EQ(file_type(dir / "to-stdout"), S_IFLNK);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The second round repeats this with a pipe as standard output, where the first had a regular
    // file. run_twconv() leaves r.out empty when given a descriptor, so the text is read from the
    // pipe's other end.
    RunSettings toPipe;
    toPipe.stdoutFd = fds[1];
    r = run_twconv(dir, {"-o", "to-stdout", "a.tw"}, toPipe);
    close(fds[1]);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(drain(fds[0]), kLetterText);
    close(fds[0]);
}

TEST(OutputFile, ASymbolicLinkIsFollowedAndStays) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    dir.write("real/target.txt", "old");
    ASSERT_EQ(symlink("real/target.txt", (dir / "out.txt").c_str()), 0);
    // A relative target is resolved from the folder holding the link: "../real/new.txt" inside
    // real/ means real/new.txt, which does not exist yet.
    ASSERT_EQ(symlink("../real/new.txt", (dir / "real/dangling").c_str()), 0);
    RunResult r = run_twconv(dir, {"-o", "out.txt", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(file_type(dir / "out.txt"), S_IFLNK);
    EXPECT_EQ(read_file(dir / "real/target.txt"), kLetterText);
    // A link to a file not there yet: the file is made where it points.
    r = run_twconv(dir, {"-o", "real/dangling", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(file_type(dir / "real/dangling"), S_IFLNK);
    EXPECT_EQ(read_file(dir / "real/new.txt"), kLetterText);
}

TEST(OutputFile, KeepsTheModeAndTheLinksOfTheFileItReplaces) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    const std::string keep = dir.write("keep.txt", "private");
    ASSERT_EQ(chmod(keep.c_str(), 0600), 0);
    // With a second hard link the file has to be rewritten in place. Renaming a new file over
    // keep.txt would leave "private" under other-name.txt and drop the link count to 1, which the
    // checks below would catch.
    ASSERT_EQ(link(keep.c_str(), (dir / "other-name.txt").c_str()), 0);
    RunResult r = run_twconv(dir, {"-o", "keep.txt", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(keep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(read_file(dir / "other-name.txt"), kLetterText);

    // A single link: replaced atomically, the mode kept, for root the owner too.
    const std::string single = dir.write("single.txt", "old");
    ASSERT_EQ(chmod(single.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    // Giving a file to another owner needs root, so the owner checks run only there. The mode is
    // checked for everyone.
    if (root) {
        ASSERT_EQ(chown(single.c_str(), 1234, 5678), 0);
    }
    r = run_twconv(dir, {"-o", "single.txt", "a.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(stat(single.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(read_file(single), kLetterText);
}

TEST(OutputFile, ANameOfTheLongestLegalLengthIsWritten) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    // Linux file systems commonly allow 255 bytes in a name. A temporary named by adding to the
    // output's name would overflow: 241 leaves room for 14 more characters, 250 for 5 and 255 for
    // none.
    for (std::size_t length : {241u, 250u, 255u}) {
        const std::string name(length, 'n');
        RunResult r = run_twconv(dir, {"-o", name, "a.tw"});
        EXPECT_EQ(r.exitCode, 0) << length << ": " << r.err;
        EXPECT_EQ(read_file(dir / name), kLetterText);
        for (const char* env : {"TWCONV_NAMED_TEMPORARIES=1"}) {
            RunSettings named;
            named.env = {env};
            // Removes the first run's result, so that the check after the second run cannot pass
            // on the earlier file.
            fs::remove(dir / name);
            r = run_twconv(dir, {"-o", name, "a.tw"}, named);
            EXPECT_EQ(r.exitCode, 0) << length << ": " << r.err;
            EXPECT_EQ(read_file(dir / name), kLetterText);
        }
    }
}

// twconv started without waiting: standard input a pipe the test holds.
struct Running {
    pid_t pid = -1;
    // The write end of twconv's standard input. While it is open and unused, twconv waits for
    // input and sees no end; the caller has to close it, and to wait for pid.
    int stdinWrite = -1;
};

// Starts twconv inside the scratch folder with its output and errors discarded, and returns at
// once. The strings in env are put before the inherited ones, so a lookup that takes the first
// match finds the test's value.
Running start(const ScratchDir& dir, std::vector<std::string> args, const std::vector<std::string>& env) {
    int in[2];
    if (pipe(in) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // The child must not keep the write end of its own standard input, or closing the test's end
    // would never show it an end of file.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    args.insert(args.begin(), TWCONV_PATH);
    std::vector<char*> argv;
    // The pointers refer to the strings' own storage, so they are collected only after the program
    // path has been inserted; a later change to args could leave them dangling. The environment
    // below follows the same order.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(env);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    Running r;
    // posix_spawn() returns the error number itself, so anything but 0 is a failure.
    if (posix_spawn(&r.pid, TWCONV_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    r.stdinWrite = in[1];
    return r;
}

// Looks only at the names directly in the folder, which is where the temporary for "out.txt" is
// expected. The scratch folder's own name is not part of what is compared.
bool has_temporary(const ScratchDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().find("twconv-") != std::string::npos) return true;
    return false;
}

// The parameter is the signal number sent to twconv.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, LeavesNoNamedTemporary) {
    ScratchDir dir;
    // The input is "-", the pipe that the test never writes to, so twconv stays in the middle of
    // its work until the signal comes.
    Running run = start(dir, {"-o", "out.txt", "-"}, {"TWCONV_NAMED_TEMPORARIES=1"});
    // The output's temporary exists while the input is still being read.
    bool seen = false;
    // Polls up to 500 times with 10 ms between, about 5 seconds, so a slow start does not fail the
    // test. Without having seen the temporary, its absence at the end would prove nothing.
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = has_temporary(dir);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
    kill(run.pid, GetParam());
    int status = 0;
    waitpid(run.pid, &status, 0);
    // Closed only after the process has ended. Closing it earlier would give twconv an end of
    // input, and it could finish normally before the signal acts.
    close(run.stdinWrite);
    // The process has to die of the signal itself, so that a parent sees the true cause; cleaning
    // up and then exiting with a code is not enough.
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), GetParam());
    }
    EXPECT_FALSE(has_temporary(dir));
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

// Every signal whose default ends the process without a core dump.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// A file-size limit makes the write fail with EFBIG: twconv says so and
// leaves no temporary, instead of being ended by SIGXFSZ.
TEST(OutputFile, AFileSizeLimitIsAFailedWrite) {
    ScratchDir dir;
    std::string big;
    for (int i = 0; i < 200; ++i) big += "A line of text past the file-size limit.\x14\r\n";
    // The test process writes the input before the shell sets its limit, so only twconv is
    // restricted. The 200 lines of 40 characters come to about 8000 bytes, while two blocks are
    // 1024 or 2048 bytes depending on the shell.
    dir.write("big.tw", tw_document(big));
    // exec lets twconv take the shell's place, so the status from std::system() is twconv's own. A
    // shell left in between would report a death by signal as an ordinary exit code, and the
    // assertion below would miss it.
    const std::string script = "cd '" + dir.path() + "' && ulimit -f 2 && TWCONV_NAMED_TEMPORARIES=1 exec '"
                               TWCONV_PATH "' -o out.txt big.tw 2>err";
    const int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(read_file(dir / "err"), "twconv: out.txt: cannot write: File too large\n");
    EXPECT_FALSE(has_temporary(dir));
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(OutputFile, NamedTemporariesAreRemovedOnErrors) {
    ScratchDir dir;
    dir.write("a.tw", kLetter);
    RunSettings named;
    named.env = {"TWCONV_NAMED_TEMPORARIES=1"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "out.txt", "missing.tw"},
          std::vector<std::string>{"--output-dir", "od", "a.tw", "missing.tw"},
          std::vector<std::string>{"-o", "out.txt", "a.tw", "a.tw"}}) {
        // The result is ignored on purpose: whatever the exit code, only leftover names matter.
        // files() searches subfolders as well, so a temporary inside od is found too.
        run_twconv(dir, args, named);
        for (const std::string& f : dir.files())
            EXPECT_THAT(f, ::testing::Not(HasSubstr("twconv-"))) << "temporary file left: " << f;
    }
}

TEST(ClosedPipe, EndsTwconvWithExitThreeAndOneLine) {
    ScratchDir dir;
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "A line of text that fills the pipe soon enough.\x14\r\n";
    dir.write("big.tw", tw_document(big));
    dir.write("a.tw", kLetter);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"big.tw"}, std::vector<std::string>{"-j", "4", "big.tw", "a.tw", "a.tw", "big.tw"}}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // With the read end closed before the start, the first write to the pipe already fails.
        // run_twconv() gives the child the default SIGPIPE action, so a twconv that did nothing
        // about it would be killed and show as 128 + 13 = 141 instead of 3.
        close(fds[0]);
        RunSettings closed;
        closed.stdoutFd = fds[1];
        RunResult r = run_twconv(dir, args, closed);
        close(fds[1]);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_THAT(r.err, HasSubstr("twconv: standard output: cannot write: Broken pipe\n"));
        // A run whose output was lost must not end with a summary that claims no failures.
        EXPECT_THAT(r.err, ::testing::Not(HasSubstr(" converted, 0 failed")));
    }
}

TEST(OutputDirJail, ALinkInsideTheFolderIsNotFollowed) {
    ScratchDir dir;
    dir.write("x/deep/b.tw", kLetter);
    dir.write("a.tw", kLetter);
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "od");
    // The link sits at od/x, a middle folder of od/x/deep/b.txt, so following it would create
    // deep/b.txt in outside.
    ASSERT_EQ(symlink("../outside", (dir / "od/x").c_str()), 0);
    // Runs with one job and with four, as both must refuse the link. The refusal fails only that
    // document: a.tw is still converted, though the exit code is 3.
    for (const char* jobs : {"1", "4"}) {
        RunResult r = run_twconv(dir, {"-j", jobs, "--output-dir", "od", "x/deep/b.tw", "a.tw"});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_THAT(r.err, HasSubstr("twconv: od/x/deep/b.txt: its folder od/x is a symbolic link; "
                                     "not followed inside the output folder\n"));
        EXPECT_EQ(dir.files("outside"), std::vector<std::string>{});
        EXPECT_EQ(read_file(dir / "od/a.txt"), kLetterText);
    }
}

TEST(OutputDirJail, TheFolderItselfMayBeALink) {
    ScratchDir dir;
    dir.write("x/b.tw", kLetter);
    fs::create_directories(dir / "real");
    // Only links below the output folder are refused. The folder named on the command line is the
    // user's choice and may lead elsewhere.
    ASSERT_EQ(symlink("real", (dir / "od").c_str()), 0);
    RunResult r = run_twconv(dir, {"--output-dir", "od", "x/b.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read_file(dir / "real/x/b.txt"), kLetterText);
}

TEST(OutputDirJail, AFinalLinkIsReplacedNotWrittenThrough) {
    ScratchDir dir;
    dir.write("b.tw", kLetter);
    dir.write("outside.txt", "keep");
    fs::create_directories(dir / "od");
    // Unlike -o, which writes to a link's target, --output-dir puts a regular file in the link's
    // place. Here the target would be outside.txt beside od, whose "keep" must survive.
    ASSERT_EQ(symlink("../outside.txt", (dir / "od/b.txt").c_str()), 0);
    RunResult r = run_twconv(dir, {"--output-dir", "od", "b.tw"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(read_file(dir / "outside.txt"), "keep");
    EXPECT_EQ(file_type(dir / "od/b.txt"), S_IFREG);
    EXPECT_EQ(read_file(dir / "od/b.txt"), kLetterText);
}

TEST(OutputDirJail, TheFolderIsMadeOnlyWithTheFirstOutput) {
    ScratchDir dir;
    RunResult r = run_twconv(dir, {"--output-dir", "od", "missing.tw", "gone.tw"});
    // Unreadable inputs give exit code 1, where the failed outputs in the tests above give 3.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "od"));
}

} // namespace
} // namespace kqtest
