// One document through the module into one output format: the read loop.
#pragma once

#include "format_sink.h"
#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "writer.h"

namespace kq::convert::detail {

// Drives the document to the end of its text or input: VwStreamSection,
// then reads until the text or the input ends, and tells which. Throws
// std::system_error naming `inputName` when a host Read failed, OutputError
// when the output could not be written. The writer is flushed.
kq::ReadEnd convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings);

} // namespace kq::convert::detail
