// What the tests of the conversion library share: one converter, small
// documents converted in memory.
#pragma once

#include <string>

#include "doc_builder.h"
#include "kq/convert.h"

namespace kqtest {

inline const kq::convert::Converter& converter() {
    static const kq::convert::Converter c;
    return c;
}

inline kq::convert::Options options_for(kq::convert::Format format,
                                        kq::convert::Commands commands = kq::convert::Commands::Drop) {
    kq::convert::Options o;
    o.format = format;
    o.commands = commands;
    return o;
}

// The output of a document held in memory; the result in *result.
inline std::string convert_bytes(const std::string& doc, const kq::convert::Options& options,
                                 kq::convert::Result* result = nullptr) {
    std::string out;
    kq::convert::Result r =
        converter().convert(kq::convert::Input::bytes(doc.data(), doc.size()), kq::convert::Output::buffer(out), options);
    if (result != nullptr) *result = r;
    return out;
}

} // namespace kqtest
