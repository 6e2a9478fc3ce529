// The output folder that no output leaves.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "kq/support/atomic_file.h"

namespace kq::convert::detail {

using kq::support::AtomicFile;
using kq::support::Fd;

// An output folder: each output is created below it by folders
// opened one by one without following symbolic links, so none lands
// outside, whatever links inside point to. DIR itself may be a link. DIR is
// created with the first output.
class OutputTree {
public:
    explicit OutputTree(std::string dir) : dir_(std::move(dir)) {}
    // An output at `relative` (folders separated by '/') below DIR, named
    // `shownPath` in messages. Throws OutputError or kq::support::FileError.
    std::unique_ptr<AtomicFile> create(const std::string& relative, const std::string& shownPath);

private:
    int root();

    std::string dir_;
    std::mutex mutex_;
    Fd root_;
};

} // namespace kq::convert::detail
