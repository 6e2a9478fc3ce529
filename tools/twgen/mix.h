// What a generated document is made of: weights of the kinds of block and a
// few chances in percent. Written on the command line as a preset name,
// key=value pairs, or a preset followed by pairs ("tables,accents=10").
#pragma once

#include <string>
#include <string_view>

namespace twgen {

struct Mix {
    // Relative weights of the kinds of block.
    unsigned prose = 56;   // paragraphs of sentences
    unsigned heading = 7;  // a title in a larger type size
    unsigned list = 7;     // bulleted items, or numbered items hung at a tab
    unsigned table = 6;    // rows on the tab stops of a table layout
    unsigned dots = 5;     // PAGE, HEAD, FOOT and three-dot command lines
    unsigned layout = 9;   // a layout switch line and the text that follows
    unsigned blank = 10;   // an empty line
    // Chances in percent.
    unsigned attributes = 6; // a word begins a run under a character attribute
    unsigned accents = 4;    // a noun, adjective or place has accented letters
    unsigned cross = 4;      // a layout switch moves on to the next window of 200 layouts
};

// Throws std::invalid_argument with a message that names the bad part.
Mix parse_mix(std::string_view text);

// The presets and keys, for --help.
std::string mix_help();

} // namespace twgen
