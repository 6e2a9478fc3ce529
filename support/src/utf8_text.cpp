/*
 * Copies text, putting U+FFFD in place of each byte where utf8_sequence_length answers 0 and going
 * on at the very next byte.
 */
#include "kq/support/utf8_text.h"

namespace kq::support {

std::string well_formed_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = utf8_sequence_length(s, i);
        if (n == 0) {
            out += "\uFFFD";
            ++i;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

} // namespace kq::support
