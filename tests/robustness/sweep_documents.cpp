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
    auto add_range = [&](size_t from, size_t to) {
        for (size_t l = from; l <= std::min(to, n); ++l) lengths.push_back(l);
    };
    add_range(0, kEdgeBytes);
    add_range(n - kEdgeBytes, n);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), n);
    size_t signature = text.find("+++LIFETREE");
    if (signature != std::string_view::npos) add_range(signature, signature + kEdgeBytes);
    for (size_t i = 1; i <= kSpreadPrefixes; ++i) lengths.push_back(n * i / (kSpreadPrefixes + 1));
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

} // namespace kqrobust
