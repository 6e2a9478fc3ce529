// The documents every sweep runs over: those built in code and the sample
// documents of samples/ (*.tw), picked up when the folder has any.
#pragma once

#include <cstddef>
#include <vector>

#include "documents.h"

namespace kqrobust {

const std::vector<NamedDocument>& sweep_documents();

// The prefix lengths the truncation sweep decodes: every one for a document
// of up to kAllPrefixesUpTo bytes. For a longer one, every prefix that ends
// in its first or last kEdgeBytes or within kEdgeBytes after its signature
// (the layout table), and kSpreadPrefixes more spread evenly over the rest,
// so that a large sample keeps the sweep within seconds.
constexpr size_t kAllPrefixesUpTo = 8192;
constexpr size_t kEdgeBytes = 1024;
constexpr size_t kSpreadPrefixes = 2048;

std::vector<size_t> prefix_lengths(const std::vector<uint8_t>& bytes);

} // namespace kqrobust
