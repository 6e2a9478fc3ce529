// What the twgen tests share: generating into memory, finding the layout
// switch lines of a document, and the tab stops a ruler defines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "twgen/generator.h"

namespace twgentest {

using twgen::generator_options;

std::string generated(const twgen::GenOptions& o, twgen::GenStats* stats = nullptr);

// The layout numbers of the "..LAYOUT" and "..TWFMT " lines at line starts
// of the text body, in order.
std::vector<int> switch_numbers(const std::string& doc);

// The tab stops of a ruler as the recorder writes them ("tabstop 4 46 0 2880").
std::vector<std::string> tab_lines(const std::string& ruler);

} // namespace twgentest
