// Conversion options from the keyword arguments of the Python calls,
// checked here once: a bad value raises ValueError naming it.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kq/convert.h"

namespace kq_py {

struct OptionArgs {
    std::string format = "text";
    int codepage = kq::convert::kCodepageAuto;
    bool standalone = false;
    std::string title;
    std::string commands = "drop";
    bool tables = true;
    std::string content = "text";           // jsonl: text or markdown
    std::optional<uint64_t> maxBytes;       // None: the format's limit
    std::optional<uint64_t> maxChars;       // None: no limit
    std::optional<double> timeoutSeconds;   // None: no limit
    bool force = false;                     // convert other types of file too
    bool hash = true;                       // the input's SHA-256 in the metadata
};

// A codepage argument: 437, 850, 1252 or "auto".
int codepage_argument(const pybind11::object& codepage);

kq::convert::Options make_options(const OptionArgs& args);

} // namespace kq_py
