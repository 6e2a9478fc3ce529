// An output file that appears whole or not at all: written under a
// temporary name beside the target and renamed into place by commit().
// Without commit(), the destructor removes the temporary file, and so does
// an interrupt or termination signal (SIGINT, SIGTERM, SIGHUP) that arrives
// while the file is being written. One AtomicFile at a time per process.
#pragma once

#include <string>

namespace twgen {

class AtomicFile {
public:
    // Throws std::runtime_error naming the file when the temporary file
    // cannot be created.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Flushes to disk, closes and renames; throws std::runtime_error.
    void commit();

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

} // namespace twgen
