/*
 * Gives each test a private folder and runs the twconv program in it as a separate process.
 * run_twconv() first collects the redirections, arguments and environment, then spawns, feeds
 * standard input, reads the terminal if there is one, and only then waits for the exit status.
 * Captured streams pass through hidden files in the scratch folder, which are deleted before it
 * returns, so that a later files() does not list them. Failures of the set-up itself abort the
 * test program.
 */
#include "twconv_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kqtest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "twconv_test_XXXXXX").string();
    // mkdtemp() replaces the X characters in place, so the pattern becomes the path of the new
    // folder.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    fs::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    fs::path p = fs::path(path_) / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

// Lists paths relative to the folder searched, sorted because directory order is unspecified.
// Folders are skipped, so a tree of empty folders gives an empty list.
std::vector<std::string> ScratchDir::files(const std::string& sub) const {
    std::vector<std::string> names;
    fs::path root = sub.empty() ? fs::path(path_) : fs::path(path_) / sub;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) names.push_back(fs::relative(e.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A missing file reads as an empty string, so a test that must tell the two apart has to check
// existence itself.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_twconv(const ScratchDir& dir, const std::vector<std::string>& args,
                     const RunSettings& settings) {
    const std::string outPath = dir / ".stdout";
    const std::string errPath = dir / ".stderr";
    const std::string inPath = dir / ".stdin";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    // A closed input wins over a pipe, and a pipe over the default, which is a file holding
    // stdinData.
    if (settings.stdinClosed) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else if (settings.stdinPipe) {
        if (pipe(pipeFds) != 0) std::abort();
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        dir.write(".stdin", settings.stdinData);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    }
    const std::string& stdoutTarget = settings.stdoutPath.empty() ? outPath : settings.stdoutPath;
    if (settings.stdoutClosed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (settings.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, settings.stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdoutTarget.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int ptyMaster = -1, ptySlave = -1;
    if (settings.stderrTerminal) {
        if (openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) != 0) std::abort();
        posix_spawn_file_actions_adddup2(&actions, ptySlave, 2);
        posix_spawn_file_actions_addclose(&actions, ptyMaster);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addchdir_np(&actions,
                                         settings.cwd.empty() ? dir.path().c_str() : settings.cwd.c_str());

    std::vector<std::string> argStrings{TWCONV_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Settings come before the inherited variables, so that the first match for a name is the
    // test's.
    std::vector<std::string> envStrings(settings.env);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The test writes standard input and may outlive the reader: a closed
    // pipe must not end it. The program gets SIGPIPE's default back.
    signal(SIGPIPE, SIG_IGN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly for the
    // child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, TWCONV_PATH, &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) std::abort();
    if (settings.stdinPipe) {
        // Without this the test would hold a reader of its own, and writing to a child that has
        // exited could block on a full pipe instead of failing.
        close(pipeFds[0]);
        const std::string& data = settings.stdinData;
        // A pipe may take only part of the data, so the rest is offered again. An error means the
        // child stopped reading, which is no failure here.
        for (std::size_t done = 0; done < data.size();) {
            ssize_t n = ::write(pipeFds[1], data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        // Gives the child its end of input; waiting for it before this could hang.
        close(pipeFds[1]);
    }
    std::string terminal;
    if (settings.stderrTerminal) {
        // Read until the child is gone and the terminal reports its end.
        close(ptySlave);
        char buffer[4096];
        // The read fails once no process holds the terminal's other side, hence the close above. A
        // terminal normally turns each newline into "\r\n", so the text in err differs from a
        // file's.
        for (ssize_t n; (n = read(ptyMaster, buffer, sizeof buffer)) > 0;) terminal.append(buffer, std::size_t(n));
        close(ptyMaster);
    }
    int status = 0;
    waitpid(pid, &status, 0);

    RunResult r;
    // Follows the shell's convention: death by SIGKILL, signal 9, becomes 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The output is returned only when it went to the default file; otherwise out stays empty and
    // the caller looks where it sent it.
    if (settings.stdoutPath.empty() && settings.stdoutFd < 0 && !settings.stdoutClosed) r.out = read_file(outPath);
    r.err = settings.stderrTerminal ? terminal : read_file(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    fs::remove(inPath);
    return r;
}

} // namespace kqtest
