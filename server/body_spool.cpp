/*
 * Collects a body in memory_ until an append would pass the limit, then moves what it holds to a
 * temporary file and writes all later data there. An open fd_ is the sign that the file is in use,
 * and append, input and the destructor go by it.
 */
#include "body_spool.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "temp_file.h"
#include "fd_write.h"

namespace twserve {

BodySpool::~BodySpool() {
    if (fd_ >= 0) ::close(fd_);
}

void BodySpool::expect(uint64_t bytes) {
    if (bytes <= memoryLimit_) memory_.reserve(static_cast<std::size_t>(bytes));
}

bool BodySpool::append(std::string_view data) {
    // A body of exactly the limit stays in memory: with a limit of 100 and 60 held, 40 more are
    // kept, while 41 spill first.
    if (fd_ < 0 && memory_.size() + data.size() > memoryLimit_ && !spill()) return false;
    size_ += data.size();
    if (fd_ < 0) {
        memory_.append(data);
        return true;
    }
    return write_all(data);
}

bool BodySpool::spill() {
    const std::string dir = kq::convert::detail::temp_dir();
    fd_ = kq::convert::detail::unnamed_temp_file(dir);
    if (fd_ < 0) {
        error_ = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = write_all(memory_);
    // Swapping with an empty string frees the buffer, which clear() would keep allocated.
    std::string().swap(memory_);
    return ok;
}

bool BodySpool::write_all(std::string_view data) {
    if (const int err = kq::convert::detail::write_fully(fd_, data)) {
        error_ = std::string("cannot write the temporary file: ") + std::strerror(err);
        return false;
    }
    return true;
}

kq::convert::Input BodySpool::input(const std::string& name) {
    kq::convert::Input in = kq::convert::Input::bytes(memory_.data(), memory_.size());
    if (fd_ >= 0) {
        ::lseek(fd_, 0, SEEK_SET);
        in = kq::convert::Input::fd(fd_);
    }
    in.name = name;
    return in;
}

} // namespace twserve
