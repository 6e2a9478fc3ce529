// Whether an input is a TotalWord document, judged from its first bytes
// before it is converted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kq::convert::detail {

// The type of an input that is not a TotalWord document, named from `head`
// (its first bytes): what libmagic calls it ("PNG image data, ..."), or
// "data, mostly NUL bytes". Nothing when it may be one: it carries the
// layout table's signature, libmagic names no type a document cannot be,
// and its bytes may be text of the format. An empty head is a document.
std::optional<std::string> foreign_type(std::string_view head);

} // namespace kq::convert::detail
