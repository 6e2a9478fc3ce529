// Text for documents: UTF-8 in the sources, code page 437 in the document.
#pragma once

#include <string>
#include <string_view>

namespace twgen {

// Each character as its code page 437 byte. Throws std::invalid_argument for
// a character the code page lacks or for malformed UTF-8.
std::string to_cp437(std::string_view utf8);

} // namespace twgen
