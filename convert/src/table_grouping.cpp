/*
 * Tells the caller, as a set of action bits, what to write when a paragraph ends or a run breaks;
 * the state carries a held row or an open table between calls.
 */
#include "table_grouping.h"

#include <algorithm>

#include "paragraph_model.h"

namespace kq::convert::detail {

bool may_be_row(std::size_t tabs, const Layout& layout) { return tabs >= 2 && !layout.tabs.empty(); }

bool same_layout(const Layout& a, const Layout& b) {
    auto same_stop = [](const SoTabStop& x, const SoTabStop& y) {
        return x.kind == y.kind && x.alignChar == y.alignChar && x.position == y.position;
    };
    return a.alignment == b.alignment && a.left == b.left && a.right == b.right &&
           a.firstLine == b.firstLine && a.spacing == b.spacing &&
           std::equal(a.tabs.begin(), a.tabs.end(), b.tabs.begin(), b.tabs.end(), same_stop);
}

// Rows A, B and C give 16, then 4 | 8 = 12, then 8, and the settle after them gives 1.
unsigned TableGrouping::paragraph(bool row) {
    if (row && state_ == State::Open) return Row;
    if (row && state_ == State::Held) {
        state_ = State::Open;
        return OpenWithHeld | Row;
    }
    // Reached by a non-row, or by a first row, for which the state is None and this gives 0. A
    // non-row after a held row gives 2 | 32 = 34, the held paragraph written first.
    const unsigned before = settle();
    if (!row) return before | Paragraph;
    state_ = State::Held;
    return before | Hold;
}

unsigned TableGrouping::settle() {
    const State was = state_;
    state_ = State::None;
    switch (was) {
    case State::Open: return CloseTable;
    case State::Held: return HeldAsParagraph;
    case State::None: break;
    }
    return 0;
}

} // namespace kq::convert::detail
