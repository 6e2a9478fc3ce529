/*
 * Builds a Source from a path, a descriptor or a Python buffer, filling in the library's Input and
 * its name. Only the buffer kind holds on to a Python object, through view_, whose deleter ends
 * the export.
 */
#include "source.h"

#include <pybind11/pybind11.h>

#include <utility>

namespace kq_py {

void Source::ReleaseBuffer::operator()(Py_buffer* view) const noexcept {
    PyBuffer_Release(view);
    delete view;
}

Source Source::path(std::string path, std::string name) {
    Source source;
    source.input_ = kq::convert::Input::path(std::move(path));
    source.input_.name = std::move(name);
    return source;
}

Source Source::descriptor(int fd, std::string name) {
    Source source;
    source.input_ = kq::convert::Input::fd(fd);
    if (!name.empty()) source.input_.name = std::move(name);
    return source;
}

Source Source::buffer(PyObject* object, std::string name) {
    auto view = std::make_unique<Py_buffer>();
    // PyBUF_SIMPLE asks for one contiguous run of bytes: a strided
    // memoryview is refused with a BufferError.
    if (PyObject_GetBuffer(object, view.get(), PyBUF_SIMPLE) != 0) throw pybind11::error_already_set();
    Source source;
    // view_ takes over only after the export succeeded: its deleter calls PyBuffer_Release, while
    // the plain unique_ptr above just frees the struct when the export fails.
    source.view_.reset(view.release());
    source.input_ = kq::convert::Input::bytes(source.view_->buf,
                                              static_cast<std::size_t>(source.view_->len));
    source.input_.name = std::move(name);
    return source;
}

} // namespace kq_py
