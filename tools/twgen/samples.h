// The sample documents committed under samples/: a letter, a report with
// headers, footers and page breaks, and a price list with tab-stop tables
// and several layouts. twgen --sample NAME writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace twgen {

std::vector<std::string_view> sample_names();

// The document's bytes; throws std::invalid_argument for an unknown name.
std::string sample_document(std::string_view name);

} // namespace twgen
