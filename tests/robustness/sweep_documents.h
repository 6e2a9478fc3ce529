// The documents every sweep runs over: those built in code and the sample
// documents of samples/ (*.tw), picked up when the folder has any. Each
// sweep scales its work down for a costly sample, so that the suite stays
// within seconds whatever samples there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents.h"

namespace kqrobust {

const std::vector<NamedDocument>& sweep_documents();

// An estimate of the most bytes one decode of the first `length` bytes
// reads: at each layout switch and each read after a stop the format reads a
// layout definition, or the layout index again; a layout without a
// definition, as in a document cut before its layout table, is read from
// the start of the document to its second CR.
uint64_t decode_cost(const std::vector<uint8_t>& bytes, size_t length);

// The prefix lengths the truncation sweep decodes. The candidates are every
// length for a document of up to kAllPrefixesUpTo bytes; for a longer one,
// every length in its first kEdgeBytes and, spread evenly, kSpreadPrefixes
// lengths over the rest, over its last kEdgeBytes and over the kEdgeBytes
// after its signature (the layout table). When decoding all candidates
// would cost more than kPrefixBudget, an evenly spaced share of them that
// fits is taken.
constexpr size_t kAllPrefixesUpTo = 8192;
constexpr size_t kEdgeBytes = 1024;
constexpr size_t kSpreadPrefixes = 256;
constexpr uint64_t kPrefixBudget = uint64_t{32} << 20;

std::vector<size_t> prefix_lengths(const std::vector<uint8_t>& bytes);

// Fault points per operation for the host-fault sweep: every one up to 400,
// fewer for a costly document (a budget of 2 MiB decoded), 1 at least.
uint64_t fault_points(const std::vector<uint8_t>& bytes);

// With KQ_FULL_SWEEPS=1 in the environment (a run by hand) the sweeps take
// every prefix with every host and every fault point, with no budget.
bool full_sweeps();

// Documents up to this size are also read byte by byte in the resume and
// concurrency tests.
constexpr size_t kBytewiseUpTo = size_t{64} << 10;

} // namespace kqrobust
