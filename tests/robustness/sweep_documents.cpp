#include "sweep_documents.h"

#include <algorithm>
#include <string_view>

namespace kqrobust {

const std::vector<NamedDocument>& sweep_documents() {
    static const std::vector<NamedDocument> docs = [] {
        std::vector<NamedDocument> all = built_documents();
        for (NamedDocument& d : documents_in(KQ_SAMPLES_DIR)) all.push_back(std::move(d));
        return all;
    }();
    return docs;
}

std::vector<size_t> prefix_lengths(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    std::vector<size_t> lengths;
    if (n <= kAllPrefixesUpTo) {
        for (size_t l = 0; l <= n; ++l) lengths.push_back(l);
        return lengths;
    }
    for (size_t l = 0; l <= kEdgeBytes; ++l) lengths.push_back(l);
    const size_t spread = std::max(kMinSpreadPrefixes, kPrefixBudget / n);
    auto spread_over = [&](size_t from, size_t to, size_t count) {
        to = std::min(to, n);
        for (size_t i = 0; i <= count; ++i) lengths.push_back(from + (to - from) * i / count);
    };
    spread_over(kEdgeBytes, n, spread / 2);
    spread_over(n - kEdgeBytes, n, spread / 4);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), n);
    size_t signature = text.find("+++LIFETREE");
    if (signature != std::string_view::npos) spread_over(signature, signature + kEdgeBytes, spread / 4);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

uint64_t fault_points(size_t documentBytes) {
    constexpr uint64_t kMost = 400, kLeast = 16, kBudget = uint64_t{4} << 20;
    return std::clamp<uint64_t>(kBudget / (documentBytes + 1), kLeast, kMost);
}

} // namespace kqrobust
