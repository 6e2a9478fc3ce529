// Which paragraphs make a table, for the renderers that make them: a run of
// two or more consecutive paragraphs under one layout that has tab stops,
// each holding at least two tabs (and held whole: at most 64 KiB). A
// possible first row is held until the next paragraph ends; an empty line, a
// page, a switch to another layout and the end break the run (the same
// layout applied again, as at the start of each read, does not).
#pragma once

#include <cstddef>

namespace kq::convert::detail {

struct Layout;

// Whether a paragraph with this many tabs, under this layout, may be a row.
bool may_be_row(std::size_t tabs, const Layout& layout);

// The same layout: alignment, indents, spacing and tab stops.
bool same_layout(const Layout& a, const Layout& b);

class TableGrouping {
public:
    // What the model does, in this order.
    enum Action : unsigned {
        CloseTable = 1,      // close the open table
        HeldAsParagraph = 2, // write the held paragraph as a paragraph
        OpenWithHeld = 4,    // open a table whose first row is the held paragraph
        Row = 8,             // write the paragraph that ended as a row
        Hold = 16,           // hold the paragraph that ended: it may begin a table
        Paragraph = 32,      // write the paragraph that ended as a paragraph
    };

    // A paragraph ended; `row`: it may be a row.
    unsigned paragraph(bool row);
    // The run is broken.
    unsigned settle();
    // A paragraph is held or a table is open.
    bool grouping() const noexcept { return state_ != State::None; }

private:
    enum class State { None, Held, Open } state_ = State::None;
};

} // namespace kq::convert::detail
