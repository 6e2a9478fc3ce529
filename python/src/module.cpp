// kq_tw._native: the conversion library as the kq_tw package uses it. The
// package's Python code gives the friendly signatures, the Result class and
// the errors; this layer converts, without the GIL.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "batch_run.h"
#include "block_stream.h"
#include "conversion.h"
#include "kq/error.h"
#include "options.h"
#include "source.h"

namespace py = pybind11;
using namespace py::literals;

namespace kq_py {

namespace {

// kind is "path" (payload: the path as bytes), "fd" (an int) or "buffer"
// (an object with the buffer protocol); name is how messages call it,
// title that of a standalone page (both bytes: a file's name need not be
// UTF-8).
Source make_source(const std::string& kind, const py::object& payload, const std::string& name,
                   const std::string& title) {
    // The payload is cast only in the branch its kind selects. For "path" the cast copies a bytes
    // object byte for byte, with no decoding. An unknown kind throws inside the expression, so no
    // Source is made.
    Source source = kind == "path"   ? Source::path(payload.cast<std::string>(), name)
                    : kind == "fd"     ? Source::descriptor(payload.cast<int>(), name)
                    : kind == "buffer" ? Source::buffer(payload.ptr(), name)
                                       : throw py::value_error("unknown source kind '" + kind + "'");
    // Set afterwards because the three factories take only the message name.
    source.set_title(title);
    return source;
}

// The GIL is held on entry and on return and given up only around the conversion itself.
// Everything that touches Python objects, making the source and building the result tuple, stays
// outside the unlocked block.
py::tuple convert(const std::string& kind, const py::object& payload, const std::string& name,
                  const std::string& title, const kq::convert::Options& options) {
    const auto& shared = converter();
    // Declared outside the unlocked block so that it is destroyed after the GIL is back: a buffer
    // source calls PyBuffer_Release in its destructor, which needs the GIL.
    Source source = make_source(kind, payload, name, title);
    Converted converted;
    {
        // No Python object may be touched in this block. If the conversion throws, the guard's
        // destructor takes the GIL again before pybind11 turns the exception into a Python one.
        py::gil_scoped_release unlocked;
        converted = convert_to_memory(shared, source, options);
    }
    return to_python(converted, options.format);
}

} // namespace

} // namespace kq_py

// Runs at import. converter() is called only inside the bound functions, not by this body, so a
// failure there is raised by the call that needed it and not by the import.
PYBIND11_MODULE(_native, m) {
    using namespace kq_py;
    m.doc() = "The conversion library under the kq_tw package (use kq_tw, not this module).";

    // A kq::ModuleError thrown by a bound function reaches Python as this class, which code can
    // also catch as RuntimeError.
    py::register_exception<kq::ModuleError>(m, "ModuleError", PyExc_RuntimeError);

    // The constructor goes through make_options and the properties are read-only, so an Options
    // that Python holds has passed every check and the calls taking one need not check it again.
    py::class_<kq::convert::Options>(m, "Options", "Checked conversion options.")
        .def(py::init([](std::string format, py::object codepage, bool standalone, std::string title,
                         std::string commands, bool tables, std::string content,
                         std::optional<uint64_t> maxBytes, std::optional<uint64_t> maxChars,
                         std::optional<double> timeout, bool force, bool hash) {
                 // The fields are filled by position, so this order must follow the declaration
                 // order in OptionArgs. Braces evaluate from left to right and codepage_argument
                 // runs while they are filled, so with both a bad codepage and a bad format it is
                 // the codepage that raises.
                 return make_options(OptionArgs{std::move(format), codepage_argument(codepage), standalone,
                                                std::move(title), std::move(commands), tables, std::move(content),
                                                maxBytes, maxChars, timeout, force, hash});
             }),
             py::kw_only(), "format"_a = "text", "codepage"_a = "auto", "standalone"_a = false, "title"_a = "",
             "commands"_a = "drop", "tables"_a = true, "content"_a = "text", "max_bytes"_a = py::none(),
             "max_chars"_a = py::none(), "timeout"_a = py::none(), "force"_a = false, "hash"_a = true)
        .def_property_readonly("format", [](const kq::convert::Options& o) { return kq::convert::format_name(o.format); })
        .def_property_readonly("max_bytes", [](const kq::convert::Options& o) { return o.maxBytes; },
                               "The input limit in bytes (the format's own, 4 GiB, when none was given).");

    // The names `format` takes: each format offered by name, then its alias.
    py::list formats;
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        // make_options refuses the formats skipped here, so FORMATS lists no name that would be
        // turned down as not offered.
        if (!f.offered) continue;
        formats.append(f.name);
        if (f.alias != nullptr) formats.append(f.alias);
    }
    m.attr("FORMATS") = py::tuple(formats);
    m.attr("MAX_JOBS") = kq::convert::kBatchMaxJobs;
    // Goes through a vector of int, which pybind11/stl.h casts to a list, and the list is then
    // made a tuple so that callers cannot change it.
    m.attr("CODEPAGES") = py::tuple(py::cast(std::vector<int>(kq::convert::codepages().begin(),
                                                              kq::convert::codepages().end())));

    m.def("convert", &convert, "kind"_a, "payload"_a, "name"_a, "title"_a, "options"_a,
          "Converts one source into memory: (status, error, bytes_in, chars_out, metadata_json, content).");
    m.def("module_version", [] { return converter().module_version(); },
          "The filter module's version string (loads the module).");

    py::class_<BatchRun>(m, "Batch", "The conversion library's batch on native threads, fed with sources.")
        .def(py::init([](const kq::convert::Options& options, unsigned jobs, bool ordered,
                         std::optional<std::size_t> count) {
                 // The unique_ptr becomes the holder of the Python object, which then owns the
                 // batch and destroys it.
                 return std::make_unique<BatchRun>(converter(), options, jobs, ordered, count);
             }),
             "options"_a, "jobs"_a, "ordered"_a, "count"_a = py::none())
        .def("submit", [](BatchRun& batch, const py::list& jobs) {
                 // All sources are made before the batch sees one. If the third of five tuples is
                 // malformed, the call raises, the two sources already made are destroyed here and
                 // nothing is queued.
                 std::vector<std::pair<std::size_t, Source>> sources;
                 sources.reserve(jobs.size());
                 for (const auto& job : jobs) {
                     const auto fields = job.cast<py::tuple>();
                     // The index is not interpreted here; it travels with its source so that the
                     // caller can match the results from take, which pair it with a result tuple.
                     sources.emplace_back(fields[0].cast<std::size_t>(),
                                          make_source(fields[1].cast<std::string>(), fields[2],
                                                      fields[3].cast<std::string>(), fields[4].cast<std::string>()));
                 }
                 // A Source can be moved but not copied, so the whole list is handed over.
                 batch.submit(std::move(sources));
             },
             "jobs"_a, "Queues (index, kind, payload, name, title) tuples.")
        .def("take", &BatchRun::take, "at_least"_a,
             "Waits until at_least conversions are done (or all): a list of (index, result tuple).")
        .def("close", &BatchRun::close, "Drops what has not started and ends the threads.");

    py::class_<BlockStream>(m, "BlockStream", "One document's blocks, converted on a thread of its own.")
        .def(py::init([](const kq::convert::Options& options, const std::string& kind, const py::object& payload,
                         const std::string& name) {
                 // Works on a copy, since the caller's Options object may serve other calls. The
                 // format is set directly because make_options does not let Python ask for blocks
                 // by name.
                 auto blocks = options;
                 blocks.format = kq::convert::Format::Blocks;
                 return std::make_unique<BlockStream>(converter(), blocks, make_source(kind, payload, name, ""));
             }),
             "options"_a, "kind"_a, "payload"_a, "name"_a)
        .def("take_lines", &BlockStream::take_lines,
             "The blocks queued as JSON lines, at least one; an empty list after the last.")
        .def("result", &BlockStream::result, "After the last line: the result tuple.")
        .def("close", &BlockStream::close, "Stops the conversion and waits for its thread.");
}
