// Small documents converted through the library, for the renderer tests.
#pragma once

#include <string>
#include <vector>

#include "doc_builder.h"
#include "kq/convert.h"

namespace kqtest {

// Layout 2 has tab stops (left, left, right); layout 6 has none.
inline const std::vector<LayoutDef> kTabLayouts = {
    {2, "\\0B;/4B;+02;+0A;<14;", "LD6;TS10;RP0;"},
    {3, "\\0B;/4B;+04;!20;.30;", "LD6;TS10;RP0;"},
    {6, "\\0B;/4B;", "LD6;TS12;RP0;"},
};

// A paragraph: its text and the paragraph end.
inline std::string para(const std::string& text) { return text + "\x14\r\n"; }

// Command lines are kept, so that the layout lines show where they stand.
inline std::string convert_body(const std::string& body, kq::convert::Options options) {
    static const kq::convert::Converter converter;
    options.commands = kq::convert::Commands::Keep;
    const std::string doc = tw_document(body, kTabLayouts);
    std::string out;
    const kq::convert::Result r = converter.convert(kq::convert::Input::bytes(doc.data(), doc.size()),
                                                    kq::convert::Output::buffer(out), options);
    return r.ok() ? out : "failed: " + r.error;
}

// The body in one format, with tab-stop tables or without.
inline std::string convert_body_as(kq::convert::Format format, const std::string& body, bool tables) {
    kq::convert::Options options;
    options.format = format;
    // Only the formats that make tables take tables = false.
    options.tables = tables || !kq::convert::format_info(format).tables;
    options.hash = false; // the digest's hex digits are no text of the document
    return convert_body(body, options);
}

} // namespace kqtest
