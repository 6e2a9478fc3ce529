// A conversion's UTF-8 output made a Python str with the GIL released for
// the work: the GIL is held only to allocate the str. Decoding a large
// output under the GIL (and the decoder's reallocation of its guess) held
// every other thread's result back.
#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

namespace kq_py {

// GIL held. Invalid UTF-8 is decoded as Python's "replace" does.
pybind11::object utf8_to_str(std::string_view text);

} // namespace kq_py
