// Which code page a document's bytes 0x80 to 0xFF were written in, guessed
// from a sample of it.
#pragma once

#include <string_view>

namespace kq::convert::detail {

// One of kq::convert::codepages(): the page in which the sample's high bytes
// make the likeliest letters next to the letters around them. A sample
// without high bytes, or on which the pages score alike, gives the first
// (437).
int guess_codepage(std::string_view sample);

} // namespace kq::convert::detail
