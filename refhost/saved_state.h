// The module's saved state (TwSave) as the host library copies it: every
// byte but the keyword block's address, which belongs to one process and
// one load of the module.
#ifndef KQ_SAVED_STATE_H
#define KQ_SAVED_STATE_H

#include <cstddef>
#include <cstring>

#include "host/filter_entry.h"

namespace kq::detail {

// The address's bytes in a saved state of `size` bytes; none (0 to 0) in a
// state too small to hold them.
struct AddressSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

inline AddressSpan keyword_span(std::size_t size) {
    if (size < TW_SAVE_KEYWORDS_OFFSET + TW_SAVE_KEYWORDS_SIZE) return {};
    return {TW_SAVE_KEYWORDS_OFFSET, TW_SAVE_KEYWORDS_OFFSET + TW_SAVE_KEYWORDS_SIZE};
}

// Copies a saved state of `size` bytes onto a live one, whose keyword
// address stays.
inline void put_back_state(unsigned char* live, const unsigned char* saved, std::size_t size) {
    const AddressSpan span = keyword_span(size); // empty: begin and end 0, the whole state
    std::memcpy(live, saved, span.begin);
    std::memcpy(live + span.end, saved + span.end, size - span.end);
}

} // namespace kq::detail

#endif
