#include "utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace py = pybind11;

namespace kq_py {

namespace {

// Below this the GIL is not worth giving up.
constexpr std::size_t kReleaseGilFrom = 64 * 1024;

struct Shape {
    std::size_t chars = 0;
    uint32_t maxChar = 0x7F; // ASCII is one kind of str whatever its largest byte
};

// The code point at `p` (not ASCII) and its length, or nothing for a
// sequence Python's decoder refuses (overlong, a surrogate, past U+10FFFF,
// cut short).
std::optional<uint32_t> decode_one(const unsigned char* p, const unsigned char* end, std::size_t& length) {
    const unsigned char lead = p[0];
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || std::size_t(end - p) < length) return std::nullopt;
    uint32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (p[i] & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

bool ascii_word(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// Nothing for invalid UTF-8.
std::optional<Shape> measure(std::string_view text) {
    Shape shape;
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    while (p < end) {
        if (end - p >= 8 && ascii_word(p)) {
            p += 8;
            shape.chars += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            ++shape.chars;
            continue;
        }
        std::size_t length = 0;
        const auto c = decode_one(p, end, length);
        if (!c) return std::nullopt;
        shape.maxChar = std::max(shape.maxChar, *c);
        p += length;
        ++shape.chars;
    }
    return shape;
}

// The code points of valid UTF-8 into a str's data of `Unit`s.
template <typename Unit>
void fill(std::string_view text, void* data) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    const auto end = p + text.size();
    Unit* out = static_cast<Unit*>(data);
    while (p < end) {
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        std::size_t length = 0;
        *out++ = Unit(*decode_one(p, end, length));
        p += length;
    }
}

void fill_kind(std::string_view text, void* data, int kind) {
    if (kind == PyUnicode_1BYTE_KIND) fill<Py_UCS1>(text, data);
    else if (kind == PyUnicode_2BYTE_KIND) fill<Py_UCS2>(text, data);
    else fill<Py_UCS4>(text, data);
}

py::object decode_replacing(std::string_view text) {
    PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(str);
}

} // namespace

py::object utf8_to_str(std::string_view text) {
    if (text.size() < kReleaseGilFrom) return decode_replacing(text);
    std::optional<Shape> shape;
    {
        py::gil_scoped_release unlocked;
        shape = measure(text);
    }
    if (!shape) return decode_replacing(text);
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(shape->chars), shape->maxChar);
    if (str == nullptr) throw py::error_already_set();
    auto owned = py::reinterpret_steal<py::object>(str);
    {
        // No other thread can see the new str yet.
        py::gil_scoped_release unlocked;
        fill_kind(text, PyUnicode_DATA(str), PyUnicode_KIND(str));
    }
    return owned;
}

} // namespace kq_py
