// The benchmarks' documents, written by twgen's generator: in memory for
// the throughput runs, or streamed into a temporary file for the sizes that
// should never be held in memory.
#pragma once

#include <cstdint>
#include <string>

namespace kqbench {

// A generated document, made once per process and kept.
const std::string& document(uint64_t size, uint64_t seed = 1, const char* mix = "default", int layouts = 0);

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Streams a generated document into path (constant memory); returns its size.
uint64_t write_document(const std::string& path, uint64_t size, uint64_t seed = 1,
                        const char* mix = "default", int layouts = 0);

} // namespace kqbench
