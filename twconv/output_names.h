// Where --output-dir puts each output, and the guard that keeps outputs off
// the inputs.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace twconv {

// DIR/<input path with its extension replaced>. The input path is taken
// lexically: an absolute path loses its leading "/", each ".." becomes
// "__" (so nothing lands outside DIR), "-" is "stdin".
std::string mirrored_output(const std::string& dir, const std::string& input, const char* extension);
// The same path relative to DIR ("d/e/a.txt").
std::string mirrored_relative(const std::string& input, const char* extension);

// The files behind a list of paths ("-": standard input), by device and inode.
class FileIdentities {
public:
    explicit FileIdentities(const std::vector<std::string>& paths);
    // The path names one of the files (it exists and is the same file).
    bool contains(const std::string& path) const;

private:
    std::set<std::pair<dev_t, ino_t>> ids_;
};

} // namespace twconv
