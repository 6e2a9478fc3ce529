#include "sweep_documents.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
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

namespace {

std::string_view text_of(const std::vector<uint8_t>& bytes, size_t length) {
    return {reinterpret_cast<const char*>(bytes.data()), length};
}

// rereads[l]: the layout switches and breaks within the first l bytes.
std::vector<uint64_t> rereads_by_length(const std::vector<uint8_t>& bytes) {
    std::string_view text = text_of(bytes, bytes.size());
    std::vector<uint64_t> rereads(bytes.size() + 1, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bool reread = bytes[i] == '\n' || bytes[i] == 0x14;
        // A switch keyword counts once its eight bytes are all in.
        if (i >= 7) {
            std::string_view word = text.substr(i - 7, 8);
            reread = reread || word == "..LAYOUT" || word == "..TWFMT ";
        }
        rereads[i + 1] = rereads[i] + (reread ? 1 : 0);
    }
    return rereads;
}

// What one reread of the first `length` bytes costs at most. With the layout
// table cut off, a layout has no definition and is read from the start of
// the document to its second CR; with the table in, a definition or an
// index build reads no more than the table.
struct RereadCost {
    size_t secondCr;  // offset just after the document's second CR, or npos
    size_t signature; // offset of the signature, or npos

    explicit RereadCost(const std::vector<uint8_t>& bytes) {
        std::string_view text = text_of(bytes, bytes.size());
        size_t first = text.find('\r');
        size_t second = first == std::string_view::npos ? first : text.find('\r', first + 1);
        secondCr = second == std::string_view::npos ? second : second + 1;
        signature = text.find("+++LIFETREE");
    }
    uint64_t operator()(size_t length) const {
        if (signature != std::string_view::npos && signature + 11 <= length) return length - signature;
        return std::min(length, secondCr);
    }
};

} // namespace

uint64_t decode_cost(const std::vector<uint8_t>& bytes, size_t length) {
    return length + 1 + rereads_by_length(bytes)[length] * RereadCost(bytes)(length);
}

std::vector<size_t> prefix_lengths(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    std::vector<size_t> candidates;
    auto all_in = [&](size_t from, size_t to) {
        for (size_t l = from; l <= std::min(to, n); ++l) candidates.push_back(l);
    };
    auto spread_over = [&](size_t from, size_t to, size_t count) {
        to = std::min(to, n);
        for (size_t i = 0; i <= count; ++i) candidates.push_back(from + (to - from) * i / count);
    };
    if (n <= kAllPrefixesUpTo) {
        all_in(0, n);
    } else {
        all_in(0, kEdgeBytes);
        spread_over(kEdgeBytes, n, kSpreadPrefixes);
        spread_over(n - kEdgeBytes, n, kSpreadPrefixes);
        size_t signature = text_of(bytes, n).find("+++LIFETREE");
        if (signature != std::string_view::npos) spread_over(signature, signature + kEdgeBytes, kSpreadPrefixes);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }

    const std::vector<uint64_t> rereads = rereads_by_length(bytes);
    const RereadCost reread(bytes);
    std::vector<uint64_t> costs;
    for (size_t l : candidates) costs.push_back(l + 1 + rereads[l] * reread(l));
    const uint64_t budget = full_sweeps() ? std::numeric_limits<uint64_t>::max() : kPrefixBudget;
    // Every share-th candidate, the share the smallest whose cost fits.
    for (size_t share = 1;; ++share) {
        std::vector<size_t> lengths;
        uint64_t cost = 0;
        for (size_t i = 0; i < candidates.size(); i += share) {
            lengths.push_back(candidates[i]);
            cost += costs[i];
        }
        if (cost <= budget || lengths.size() == 1) {
            if (lengths.back() != n) lengths.push_back(n); // the whole document always
            return lengths;
        }
    }
}

uint64_t fault_points(const std::vector<uint8_t>& bytes) {
    if (full_sweeps()) return std::numeric_limits<uint64_t>::max();
    constexpr uint64_t kMost = 400, kLeast = 1, kBudget = uint64_t{2} << 20;
    return std::clamp<uint64_t>(kBudget / decode_cost(bytes, bytes.size()), kLeast, kMost);
}

bool full_sweeps() {
    const char* full = std::getenv("KQ_FULL_SWEEPS");
    return full != nullptr && std::string_view(full) == "1";
}

} // namespace kqrobust
