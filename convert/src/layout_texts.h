// Texts made from a layout and a type size (an HTML paragraph's opening
// tag, the body of a JSON layout block), kept for the last few of them:
// documents go back and forth between a few layouts, and making a text
// costs more than finding it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "paragraph_model.h"
#include "table_grouping.h"

namespace kq::convert::detail {

class LayoutTexts {
public:
    // The text of (layout, size); make(text) writes it into an empty text
    // when none is kept.
    template <typename Make>
    const std::string& get(const Layout& layout, uint16_t size, Make&& make) {
        auto shows = [&](const Entry& e) { return e.size == size && same_layout(e.layout, layout); };
        if (last_ < entries_.size() && shows(entries_[last_])) [[likely]]
            return entries_[last_].text;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (shows(entries_[i])) return entries_[last_ = i].text;
        if (entries_.size() < kKept) {
            last_ = entries_.size();
            entries_.emplace_back();
        } else {
            last_ = replaced_;
            replaced_ = (replaced_ + 1) % kKept;
        }
        Entry& made = entries_[last_];
        made.layout = layout;
        made.size = size;
        made.text.clear();
        make(made.text);
        return made.text;
    }

private:
    static constexpr std::size_t kKept = 32;
    struct Entry {
        Layout layout;
        uint16_t size = 0;
        std::string text;
    };
    std::vector<Entry> entries_; // the last ones made, at most kKept
    std::size_t last_ = 0;       // the last one asked for
    std::size_t replaced_ = 0;   // the next to give way, once there are kKept
};

} // namespace kq::convert::detail
