// Markup for hand-written documents (the samples): UTF-8 prose in which a
// few signs stand for the format's control bytes.
//
//   newline        CR LF: joins lines inside a paragraph; alone, an empty line
//   ¶              paragraph end; a newline right after it belongs to it
//   * _ ~ ^ ` |    character attribute 2, 4, 8, 10, 11, 12 on or off
//   tab            tab
//   {fs N}         font-size code N; {fs4 N} the same with the 0x04 form
//   {it}           indent at tab
//   {16}           the byte 0x16
//
// Everything else is text; accented letters become code page 437 bytes.
// Command lines ("..PAGE", "..LAYOUT005") are written as the text they are.
#pragma once

#include <string>
#include <string_view>

namespace twgen {

// The text body that the markup describes. Throws std::invalid_argument for
// an unknown {command}.
std::string markup_to_body(std::string_view markup);

} // namespace twgen
