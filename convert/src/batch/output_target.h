// An output file named by a path, whatever the path names.
#pragma once

#include <memory>
#include <string>

#include "kq/support/atomic_file.h"

namespace kq::convert::detail {

using kq::support::AtomicFile;
using kq::support::Fd;

// Where an output file goes. A regular file (also the one a symbolic link
// names, the link staying) is replaced atomically, keeping its mode and, for
// root, its owner; anything else (a device, a FIFO, a socket, standard
// output by any name) is written through as it is.
class OutputTarget {
public:
    // Throws kq::support::FileError naming the path.
    explicit OutputTarget(const std::string& path);
    int fd() const { return file_ ? file_->fd() : through_.get(); }
    // A replaced file appears; a written-through one has nothing to do.
    void commit() {
        if (file_) file_->commit();
    }

private:
    std::unique_ptr<AtomicFile> file_;
    Fd through_;
};

} // namespace kq::convert::detail
