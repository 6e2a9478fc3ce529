/*
 * Maps each library status to an exit code through a switch without a default, so that a compiler
 * can point out a status added later.
 */
#include "library.h"

#include "exit_codes.h"

namespace twconv {

int exit_code(kq::convert::Status status) {
    switch (status) {
    case kq::convert::Status::Ok: return kExitOk;
    case kq::convert::Status::OutputError: return kExitOutput;
    case kq::convert::Status::BadOptions: return kExitUsage;
    case kq::convert::Status::InputError:
    case kq::convert::Status::NotTotalWord:
    case kq::convert::Status::InputTooLarge:
    case kq::convert::Status::FormatTooLarge: break;
    }
    return kExitInput;
}

} // namespace twconv
