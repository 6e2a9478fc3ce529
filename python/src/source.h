// One document as Python hands it to the extension: a file system path, an
// open descriptor, or the memory of a bytes-like object, read in place.
#pragma once

#include <Python.h>

#include <memory>
#include <string>

#include "kq/convert.h"

namespace kq_py {

// Made and destroyed with the GIL held; input() may be used without it for
// as long as the source lives. A buffer stays exported until then, so a
// bytearray cannot be resized under a conversion.
class Source {
public:
    // `name` is how messages call the source; empty: the library's default
    // (the path, "fd N", "memory").
    static Source path(std::string path, std::string name);
    static Source descriptor(int fd, std::string name);
    // A C-contiguous buffer of `object`; raises (error_already_set) when the
    // object offers none.
    static Source buffer(PyObject* object, std::string name);

    Source(Source&&) noexcept = default;
    Source& operator=(Source&&) noexcept = default;
    ~Source() = default;

    const kq::convert::Input& input() const noexcept { return input_; }
    // The title of a standalone page made from this source, as twconv
    // makes it (the file's name); empty: the options' title or the input's name.
    const std::string& title() const noexcept { return title_; }
    void set_title(std::string title) { title_ = std::move(title); }

private:
    struct ReleaseBuffer {
        void operator()(Py_buffer* view) const noexcept;
    };
    Source() = default;

    kq::convert::Input input_;
    std::string title_;
    std::unique_ptr<Py_buffer, ReleaseBuffer> view_;
};

} // namespace kq_py
