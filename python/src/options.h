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
    int codepage = 437;
    bool standalone = false;
    std::string title;
    std::string commands = "drop";
    bool tables = true;
    std::string content = "text";           // jsonl: text or markdown
    std::optional<uint64_t> maxBytes;       // None: the format's limit
    std::optional<uint64_t> maxChars;       // None: no limit
    std::optional<double> timeoutSeconds;   // None: no limit
};

kq::convert::Options make_options(const OptionArgs& args);

} // namespace kq_py
