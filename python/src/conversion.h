// One conversion into memory, done without the GIL, and its hand-over to
// Python as the tuple the package's Result is made from.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "kq/convert.h"
#include "source.h"

namespace kq_py {

// The converter every call shares: the module is loaded on first use (with
// the GIL held) and never unloaded. Throws kq::ModuleError.
const kq::convert::Converter& converter();

struct Converted {
    kq::convert::Result result;
    std::string content;
    std::string metadataJson;
};

// Needs no GIL.
Converted convert_to_memory(const kq::convert::Converter& converter, const Source& source,
                            const kq::convert::Options& options);

// (status, error, bytes_in, chars_out, metadata_json, content); error is
// None for a conversion that succeeded, content for one that failed (but
// for jsonl, whose content is the record, which says what failed).
pybind11::tuple to_python(const Converted& converted, kq::convert::Format format);

} // namespace kq_py
