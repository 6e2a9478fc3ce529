// A file that could not be made, written or put in place, as the messages
// of twconv say it: "PATH: WHAT: REASON".
#pragma once

#include <stdexcept>
#include <string>

namespace kq::support {

class FileError : public std::runtime_error {
public:
    // `what` says what failed ("cannot create"); `err` is its errno.
    FileError(const std::string& path, const std::string& what, int err);
    // The errno of the failure.
    int error() const noexcept { return err_; }

private:
    int err_;
};

} // namespace kq::support
