// What the tests of the conversion library share: one converter, small
// documents converted in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_builder.h"
#include "kq/convert.h"

namespace kqtest {

using kq::convert::Commands;
using kq::convert::Converter;
using kq::convert::Format;
using kq::convert::Input;
using kq::convert::Options;
using kq::convert::Output;
using kq::convert::Result;
using kq::convert::Status;
using kq::convert::TextEnd;

// Every format in the library's table, for tests that hold for each: a new
// format is tested there without being named.
inline std::vector<kq::convert::Format> every_format() {
    std::vector<kq::convert::Format> all;
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) all.push_back(f.format);
    return all;
}

// Every format whose output is the same for the same document and options:
// all but jsonl, whose record carries the conversion's time and the input's
// name.
inline std::vector<kq::convert::Format> every_repeatable_format() {
    std::vector<kq::convert::Format> all = every_format();
    std::erase(all, kq::convert::Format::Jsonl);
    return all;
}

// A parameterised test's name: the format's.
inline std::string format_test_name(const ::testing::TestParamInfo<kq::convert::Format>& p) {
    return kq::convert::format_name(p.param);
}

inline std::string sample_path(const char* name) { return std::string(SAMPLES_DIR) + "/" + name; }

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

// Numbered paragraphs: enough text to cut or to follow.
inline std::string numbered_paragraphs(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) body += "Paragraph " + std::to_string(i) + " of some length.\x14\r\n";
    return tw_document(body);
}

} // namespace kqtest
