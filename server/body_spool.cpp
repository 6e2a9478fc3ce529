/*
 * Passes body bytes to the spill buffer, words its failures for the server, and offers the result
 * to the converter from memory or file.
 */
#include "body_spool.h"

#include <cstring>
#include <unistd.h>

namespace twserve {

bool BodySpool::append(std::string_view data) {
    if (kept_.append(data)) return true;
    const kq::support::SpillFailure& f = kept_.failure();
    if (f.step == kq::support::SpillFailure::Step::Create)
        error_ = "cannot make a temporary file in " + f.folder + ": " + std::strerror(f.error);
    else
        error_ = std::string("cannot write the temporary file: ") + std::strerror(f.error);
    return false;
}

kq::convert::Input BodySpool::input(const std::string& name) {
    const std::string_view memory = kept_.memory();
    kq::convert::Input in = kq::convert::Input::bytes(memory.data(), memory.size());
    // A spilled body replaces the memory input; rewinding makes repeated calls start at byte 0.
    if (kept_.file() >= 0) {
        ::lseek(kept_.file(), 0, SEEK_SET);
        in = kq::convert::Input::fd(kept_.file());
    }
    // Set last, because the file branch replaces the whole input.
    in.name = name;
    return in;
}

} // namespace twserve
