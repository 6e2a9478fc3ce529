// The document generator: a seeded stream of realistic TotalWord documents
// from a few lines to several GiB. Blocks of text (paragraphs, headings,
// lists, tables, command lines, layout switches) are composed one at a time
// in a small buffer and written out, so memory does not grow with the size.
// The layout table (at most 996 entries) is the only thing kept whole.
#pragma once

#include <cstdint>
#include <string_view>

#include "twgen/byte_sink.h"
#include "twgen/mix.h"

namespace twgen {

struct GenOptions {
    uint64_t size = 64 * 1024; // bytes wanted; never less than minimum_size()
    uint64_t seed = 1;
    Mix mix;
    int layouts = 0; // 1 .. 996 entries in the layout table; 0 chooses by size
};

// Options from their written forms; the mix as parse_mix reads it (which
// throws std::invalid_argument for a bad one).
GenOptions generator_options(uint64_t size, uint64_t seed, std::string_view mix = "default",
                             int layouts = 0);

struct GenStats {
    uint64_t bytes = 0;       // written in all
    uint64_t switchLines = 0; // "..LAYOUT" and "..TWFMT " lines
    unsigned windowsUsed = 0; // bit k: a layout of window k (200k .. 200k+199) was in force
    int layouts = 0;          // entries in the layout table
};

// Writes one document. The result has exactly options.size bytes unless
// that is below minimum_size(options). Same options, same bytes.
GenStats generate(const GenOptions& options, ByteSink& sink);

// The layout count used when options.layouts is 0.
int default_layout_count(uint64_t size);

// The smallest document the options can give: the layout table, the line
// that ends the text body and a one-word paragraph.
uint64_t minimum_size(const GenOptions& options);

} // namespace twgen
