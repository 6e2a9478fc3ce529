// The format's marker strings, reached through TwProc.keywords (TwInit), and
// the two ways the format compares and reads short look-ahead fields.
#pragma once

#include <stdint.h>
#include <string.h>

#include "core/format.h"
#include "core/tw_proc.h"

namespace tw {

// Look-ahead bytes stand for themselves; the end of input stands as 0xFF.
inline uint8_t lookahead_byte(int b) { return b < 0 ? 0xFF : static_cast<uint8_t>(b); }

// The bytes as a NUL-terminated string against the keyword: a NUL among the
// bytes ends them early.
inline bool matches_keyword(const TwProc* p, Keyword k, const uint8_t* nulTerminated) {
    const char* keyword = p->save.keywords + k * kKeywordSize;
    // Most lines differ at the first byte; that settles it without a call.
    if (static_cast<char>(nulTerminated[0]) != keyword[0]) return false;
    return strcmp(reinterpret_cast<const char*>(nulTerminated), keyword) == 0;
}

// A decimal field read as strtol(base 10) reads it, locale-free: leading
// white space, an optional sign, digits up to the first non-digit or NUL.
inline int32_t decimal_field(const uint8_t* nulTerminated) {
    const uint8_t* c = nulTerminated;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    bool negative = *c == '-';
    if (*c == '+' || *c == '-') ++c;
    int32_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c) value = value * 10 + (*c - '0');
    return negative ? -value : value;
}

} // namespace tw
