// The documents the sweeps and the seed corpus work on: a few built in code
// that together use every feature of the format, and the sample documents
// (*.tw) of a folder when there are any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqrobust {

struct NamedDocument {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<NamedDocument> built_documents();

// Every *.tw file of the folder, by name; none when the folder is missing.
std::vector<NamedDocument> documents_in(const std::string& folder);

std::vector<uint8_t> file_bytes(const std::string& path);

} // namespace kqrobust
