#include "library.h"

#include <filesystem>

#include "exit_codes.h"

namespace twconv {

kq::convert::Options library_options(const Options& o, const std::string& path) {
    kq::convert::Options lib = o.convert;
    // The batch writes the jsonl record around the content.
    if (lib.format == Format::Jsonl) {
        lib.format = lib.jsonlContent;
        lib.jsonlContent = Format::Text;
    }
    lib.title = path == "-" ? "stdin" : std::filesystem::path(path).filename().string();
    return lib;
}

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
