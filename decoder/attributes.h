// Character attributes: a flag in the record and a call to the host for
// every switch.
#pragma once

#include "core/output_calls.h"

namespace tw {

// The flag of each attribute code the format knows.
inline uint8_t& attribute_flag(TwSave& v, int code) {
    switch (code) {
    case 2: return v.attr2On;
    case 4: return v.attr4On;
    case 8: return v.attr8On;
    case 10: return v.attr10On;
    case 11: return v.attr11On;
    default: return v.attr12On;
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
