// Converts a document held in memory through the conversion library as
// twconv calls it, for tests of the output formats.
#pragma once

#include <string>

#include "kq/convert.h"
#include "options.h"

namespace kqtest {

inline const kq::convert::Converter& twconv_converter() {
    static const kq::convert::Converter c;
    return c;
}

inline std::string convert_to_string(const std::string& bytes, twconv::Format format,
                                     int codepage = 437, bool standalone = false) {
    kq::convert::Options o;
    // As a batch converts a path "test.tw": a jsonl record's content alone.
    o.format = format == twconv::Format::Jsonl ? o.jsonlContent : format;
    o.codepage = codepage;
    o.standalone = standalone;
    o.commands = kq::convert::Commands::Keep;
    o.title = "test.tw";
    std::string result;
    kq::convert::Result r = twconv_converter().convert(
        kq::convert::Input::bytes(bytes.data(), bytes.size()), kq::convert::Output::buffer(result), o);
    if (!r.ok()) throw std::runtime_error(r.error);
    return result;
}

} // namespace kqtest
