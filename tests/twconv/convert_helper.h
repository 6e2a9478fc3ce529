// Converts a document held in memory through the conversion library as
// twconv calls it, for tests of the output formats.
#pragma once

#include <string>

#include "kq/convert.h"
#include "library.h"

namespace kqtest {

inline const kq::convert::Converter& twconv_converter() {
    static const kq::convert::Converter c;
    return c;
}

inline std::string convert_to_string(const std::string& bytes, twconv::Format format,
                                     int codepage = 437, bool standalone = false) {
    twconv::Options o;
    o.convert.format = format;
    o.convert.codepage = codepage;
    o.convert.standalone = standalone;
    o.convert.commands = kq::convert::Commands::Keep;
    std::string result;
    kq::convert::Result r = twconv_converter().convert(
        kq::convert::Input::bytes(bytes.data(), bytes.size()), kq::convert::Output::buffer(result),
        twconv::library_options(o, "test.tw"));
    if (!r.ok()) throw std::runtime_error(r.error);
    return result;
}

} // namespace kqtest
