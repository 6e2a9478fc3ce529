// The small document most twconv tests convert: a line with a bold word
// under one layout, and the text it becomes.
#pragma once

#include <string>

#include "doc_builder.h"

namespace kqtest {

inline const std::string kLetter = tw_document("Hello\x12" "bold\x12 world\n", {{1, "\\0B;/55;+14;", "FJt;LD6;"}});
inline const std::string kLetterText = "Hellobold world \n";

} // namespace kqtest
