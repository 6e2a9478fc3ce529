// The documents every sweep runs over: those built in code and the sample
// documents of samples/ (*.tw), picked up when the folder has any. Each
// sweep scales its work down for a long sample, so that the suite stays
// within seconds whatever samples there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents.h"

namespace kqrobust {

const std::vector<NamedDocument>& sweep_documents();

// The prefix lengths the truncation sweep decodes: every one for a document
// of up to kAllPrefixesUpTo bytes. For a longer one, every prefix that ends
// in its first kEdgeBytes, and lengths spread evenly over the rest, over its
// last kEdgeBytes and over the kEdgeBytes after its signature (the layout
// table), as many as a budget of kPrefixBudget decoded bytes allows (at least
// kMinSpreadPrefixes).
constexpr size_t kAllPrefixesUpTo = 8192;
constexpr size_t kEdgeBytes = 1024;
constexpr size_t kPrefixBudget = size_t{16} << 20;
constexpr size_t kMinSpreadPrefixes = 64;

std::vector<size_t> prefix_lengths(const std::vector<uint8_t>& bytes);

// Fault points per operation for the host-fault sweep: all of them up to
// 400, fewer for a long document (a budget of 4 MiB decoded per operation),
// 16 at least.
uint64_t fault_points(size_t documentBytes);

// Documents up to this size are also read byte by byte in the resume and
// concurrency tests.
constexpr size_t kBytewiseUpTo = size_t{64} << 10;

} // namespace kqrobust
