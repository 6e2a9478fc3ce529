// One document through the module into one output format.
#pragma once

#include "format_sink.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "writer.h"

namespace twconv {

// Drives the document to the end of its text or input: VwStreamSection,
// then reads until the text or the input ends. Throws std::system_error
// naming `inputName` when a host Read failed, OutputError when the output
// could not be written. The writer is flushed.
void convert(const kq::Module& module, kq::InputFile& input, const std::string& inputName,
             Writer& out, const SinkSettings& settings);

} // namespace twconv
