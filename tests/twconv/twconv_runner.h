// Runs the twconv program as a user would, in a scratch folder, and
// captures its exit code, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace kqtest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct RunSettings {
    std::string stdinData;  // what standard input holds
    bool stdinPipe = false; // a pipe instead of a file
    std::string stdoutPath; // send standard output there instead of capturing it
    std::string cwd;        // the working folder; empty: the scratch folder's
    bool stderrTerminal = false; // standard error on a pseudo-terminal
    std::vector<std::string> env; // NAME=value set for the program, besides the test's own
    int stdoutFd = -1;      // standard output on this descriptor (a pipe, a socket)
    bool stdoutClosed = false; // no standard output at all
    bool stdinClosed = false;  // no standard input at all
};

// A folder of its own for one test, removed afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file (and its folders) under the scratch folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // The names of every file below the folder, relative, sorted.
    std::vector<std::string> files(const std::string& sub = "") const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);

// Runs twconv with `args` in `dir` (or settings.cwd).
RunResult run_twconv(const ScratchDir& dir, const std::vector<std::string>& args,
                     const RunSettings& settings = {});

} // namespace kqtest
