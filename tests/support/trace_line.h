// The lines of the raw trace (twconv -t raw), the one vocabulary every test
// host writes output calls in: the routine's word from the list of routines
// (host/output_routines.h), then each value it received in decimal, and one
// line per read with its result:
//   "char 72", "special 1", "tabstop 4 46 0 2880", "break 1 0",
//   "section 0 0 0", "fontsize 12", "spacing 3 240 0 0", "format 8 2 1 0",
//   "read 0".
// Header only: the fuzz targets' harness uses it without the test support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "host/output_routines.h"

namespace kqtest {

// The routine's word in the trace; empty for an id the list does not hold.
constexpr std::string_view trace_word(uint16_t routine) {
    switch (routine) {
#define KQ_TRACE_WORD(ID, id, Name, word, ...) \
    case ID: return word;
        KQ_OUTPUT_ROUTINES(KQ_TRACE_WORD)
#undef KQ_TRACE_WORD
    }
    return {};
}

namespace detail {
// The values a parameter shows: one, a tab stop the four fields of its record.
template <typename Parameter>
inline constexpr std::size_t kValuesOf = 1;
template <>
inline constexpr std::size_t kValuesOf<const SoTabStop*> = 4;

// A routine's values: those of its parameters before user1 and user2.
template <typename R, typename... Parameters>
constexpr std::size_t values_of(R (*)(Parameters...)) {
    return (kValuesOf<Parameters> + ...) - 2;
}
} // namespace detail

// How many values a routine's line shows; 0 for an id the list does not hold.
constexpr std::size_t trace_value_count(uint16_t routine) {
    switch (routine) {
#define KQ_TRACE_VALUE_COUNT(ID, id, Name, ...) \
    case ID: return detail::values_of(Name##Fn{});
        KQ_OUTPUT_ROUTINES(KQ_TRACE_VALUE_COUNT)
#undef KQ_TRACE_VALUE_COUNT
    }
    return 0;
}

// "WORD V1 V2 ...", the values in decimal.
inline std::string trace_line(std::string_view word, std::span<const int64_t> values) {
    std::string line(word);
    for (int64_t v : values) line += ' ' + std::to_string(v);
    return line;
}

// The line of one call of routine Routine with these values.
template <uint16_t Routine, typename... Values>
std::string call_line(Values... values) {
    static_assert(sizeof...(Values) == trace_value_count(Routine), "the routine's values, all of them");
    const std::initializer_list<int64_t> list = {static_cast<int64_t>(values)...};
    return trace_line(trace_word(Routine), std::span(list.begin(), list.size()));
}

// The line after a read: VwStreamRead's result.
inline std::string read_line(int32_t result) {
    const int64_t value = result;
    return trace_line("read", std::span(&value, 1));
}

} // namespace kqtest
