// Writing to a descriptor without SIGPIPE: a reader that has gone is a
// failed write (EPIPE) that the caller reports, never a signal that ends the
// program that uses the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kq::convert::detail {

enum class FdKind : uint8_t {
    Socket, // written with send(MSG_NOSIGNAL)
    Pipe,   // written with SIGPIPE blocked on the writing thread
    Other,  // a file or device, which raises no SIGPIPE
};
FdKind fd_kind(int fd);

// Writes all of `data`, again after an interruption or a short write: 0, or
// the errno of the failure (EIO for a write that took nothing). `written`:
// the bytes written, all of them or those before the failure.
int write_without_sigpipe(int fd, FdKind kind, std::string_view data, std::size_t& written);

} // namespace kq::convert::detail
