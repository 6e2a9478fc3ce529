// The jsonl record of one document, field for field as twconv's batches
// write it: path, status, error, bytes_in, chars_out, ms, metadata, content.
#pragma once

#include <cstdint>
#include <string>

#include "kq/convert.h"

namespace kq_py {

// One line, ending with a line feed. `content` is the document's text (or
// Markdown); metadata and content are null for a failed conversion.
std::string jsonl_record(const std::string& path, const kq::convert::Result& result,
                         const std::string& metadataJson, const std::string& content, uint64_t ms);

} // namespace kq_py
