// Converts a document held in memory with twconv's own parts, for tests of
// the output formats.
#pragma once

#include <string>

#include "codepage.h"
#include "convert.h"
#include "files.h"
#include "format_sink.h"
#include "kq/input_file.h"
#include "kq/module.h"

namespace kqtest {

inline const kq::Module& twconv_module() {
    static const kq::Module m;
    return m;
}

inline std::string convert_to_string(const std::string& bytes, twconv::Format format,
                                     int codepage = 437, bool standalone = false) {
    static const auto cp437 = twconv::CodePage::find(437);
    static const auto cp850 = twconv::CodePage::find(850);
    static const auto cp1252 = twconv::CodePage::find(1252);
    const twconv::CodePage& cp = codepage == 850 ? *cp850 : codepage == 1252 ? *cp1252 : *cp437;
    kq::MemoryFile input(bytes.data(), bytes.size());
    twconv::Fd out = twconv::unnamed_temp_file();
    twconv::Writer w(out.get(), "test output");
    twconv::convert(twconv_module(), input, "test.tw", w,
                    {format, &cp, standalone, "test.tw"});
    std::string result;
    twconv::read_whole(out.get(), "test output", [&](std::string_view c) { result += c; });
    return result;
}

} // namespace kqtest
