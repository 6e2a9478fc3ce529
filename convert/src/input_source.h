// Opening an input: a path ("-" is standard input), a descriptor or bytes in
// memory. What cannot be positioned (a pipe, a terminal, a socket, a
// character device) is first copied into an unnamed temporary file, since
// the module seeks; the copy stops at the byte limit, so that it is bounded
// whatever the source.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "input_hash.h"
#include "kq/convert.h"
#include "kq/input_file.h"

namespace kq::convert::detail {

// An input that cannot be converted; the message names it.
class InputFailure : public std::runtime_error {
public:
    InputFailure(Status status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    Status status() const noexcept { return status_; }

private:
    Status status_;
};

// The first bytes of an input that identification and the code-page guess
// look at: the first block the module reads, so that nothing is read twice.
inline constexpr std::size_t kHeadBytes = 64 * 1024;

struct OpenedInput {
    std::unique_ptr<kq::InputFile> file;
    uint64_t size = 0; // bytes
    std::string head;  // the first kHeadBytes bytes, or all of a shorter input
    // Hashes the file's reads when asked for; hashRest completes it with the
    // bytes past the furthest read (a read of its own, in order).
    std::unique_ptr<InputHash> hash;
    std::function<void()> hashRest;
    int regularFd = -1; // a regular file read in place (held by `file`), whose size may change
};

// The input's SHA-256 in hex: what its reads have not hashed is read and
// hashed now. Empty when it was opened without hashing.
std::string input_digest(OpenedInput& input);

// How messages and records call an input: Input::name, else the path
// ("stdin" for "-"), "fd N" or "memory".
std::string input_name(const Input& input);

// Throws InputFailure: InputError when it cannot be opened or read,
// InputTooLarge when it has more than maxBytes, FormatTooLarge when it has
// kFormatMaxBytes or more. A pipe is refused as soon as its copy passes the
// limit, and the copy never takes more than most of the space left where it
// is kept.
// With `hash`, the bytes are hashed as they are read (OpenedInput::hash).
OpenedInput open_input(const Input& input, const std::string& name, uint64_t maxBytes, bool hash);

// Throws InputFailure (InputError, "NAME: changed while read") when a file
// read in place no longer has the size it had when opened: what was
// converted is not the whole of either.
void check_unchanged(const OpenedInput& input, const std::string& name);

} // namespace kq::convert::detail
