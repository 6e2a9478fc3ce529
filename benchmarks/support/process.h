// A program run as a child process, the way a user runs twconv: standard
// input from /dev/null, standard output to a file (/dev/null unless told),
// its wall time and its peak resident memory from wait4.
#pragma once

#include <string>
#include <vector>

namespace kqbench {

struct ProcessRun {
    bool ok = false;       // started and exited with 0
    double seconds = 0;    // from the spawn to the exit
    long peakRssKib = 0;   // ru_maxrss of the child
};

// quiet: its standard error to /dev/null too.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                       bool quiet = false);

// Starts every command at once and waits for all of them: for figures that
// do not depend on time (peak memory), so that they take the time of one.
std::vector<ProcessRun> run_processes(const std::vector<std::vector<std::string>>& commands);

// The twconv of this build.
const char* twconv_path();

} // namespace kqbench
