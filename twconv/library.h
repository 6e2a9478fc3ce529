// What twconv takes from the conversion library: its options in the
// library's terms, the status of a conversion as an exit code, and the
// buffered writer and JSON text helpers that the batch writes records with.
#pragma once

#include <string>

#include "codepage.h"
#include "kq/convert.h"
#include "kq/support/json_text.h"
#include "options.h"
#include "writer.h"

namespace twconv {

using kq::convert::detail::CodePage;
using kq::support::append_json_escaped;
using kq::support::json_string;
using kq::convert::detail::OutputError;
using kq::convert::detail::Writer;

// The library's options for converting `path` (its title for -s).
kq::convert::Options library_options(const Options& options, const std::string& path);

// kExitInput for a failed input, kExitOutput for a failed output.
int exit_code(kq::convert::Status status);

// How messages and records name an input.
inline std::string display_name(const std::string& path) { return path == "-" ? "stdin" : path; }

} // namespace twconv
