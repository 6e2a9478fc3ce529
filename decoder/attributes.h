// Character attributes: a flag in the record and a call to the host for
// every switch.
#pragma once

#include "core/output_calls.h"

namespace tw {

// The flag of each attribute code the format knows.
inline uint8_t& attribute_flag(TwSave& v, int code) {
    switch (code) {
    case SO_ATTR_BOLD: return v.attr2On;
    case SO_ATTR_ITALIC: return v.attr4On;
    case SO_ATTR_UNDERLINE: return v.attr8On;
    case SO_ATTR_SUPERSCRIPT: return v.attr10On;
    case SO_ATTR_SUBSCRIPT: return v.attr11On;
    default: return v.attr12On; // SO_ATTR_STRIKETHROUGH
    }
}

inline bool attribute_on(const TwSave& v, int code) {
    return attribute_flag(const_cast<TwSave&>(v), code) != 0;
}

inline void switch_attribute(TwProc* p, int code, bool on) {
    attribute_flag(p->save, code) = on ? 1 : 0;
    put_attribute(p, code, on);
}

inline void toggle_attribute(TwProc* p, int code) {
    switch_attribute(p, code, !attribute_on(p->save, code));
}

} // namespace tw
