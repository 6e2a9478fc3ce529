/*
 * Spawns child processes with redirected streams and turns what wait4 reports into a ProcessRun
 * for each. A failed spawn travels on as pid -1 and comes out as a run with ok false, so callers
 * check one flag. The clock starts before the spawn, so process creation is part of the time.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace kqbench {

namespace {

using Clock = std::chrono::steady_clock;

// The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output, bool quiet) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn takes non-const char pointers, so raw points into this copy, which must stay
    // unchanged until the call returns.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    // Does not search PATH: argv[0] must be the program's path.
    int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

ProcessRun wait_for(pid_t pid, Clock::time_point start) {
    ProcessRun run;
    if (pid < 0) return run;
    int status = 0;
    struct rusage usage {};
    pid_t got;
    // A signal can interrupt the wait; stopping there would leave the child unreaped.
    do got = ::wait4(pid, &status, 0, &usage);
    while (got < 0 && errno == EINTR);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakRssKib = usage.ru_maxrss;
    return run;
}

} // namespace

ProcessRun run_process(const std::vector<std::string>& argv, const std::string& output, bool quiet) {
    const Clock::time_point start = Clock::now();
    return wait_for(spawn(argv, output, quiet), start);
}

std::vector<ProcessRun> run_processes(const std::vector<std::vector<std::string>>& commands) {
    const Clock::time_point start = Clock::now();
    std::vector<pid_t> pids;
    for (const auto& argv : commands) pids.push_back(spawn(argv, "/dev/null", false));
    std::vector<ProcessRun> runs;
    // Waits in command order, so a child that ends early is timed until its turn: behind a 3 s
    // first command, a 1 s second one also reports about 3 s.
    for (pid_t pid : pids) runs.push_back(wait_for(pid, start));
    return runs;
}

const char* twconv_path() { return KQ_TWCONV_PATH; }

} // namespace kqbench
