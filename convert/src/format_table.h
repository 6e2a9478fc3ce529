// The formats table's private half: each format's renderer, in a row beside
// the public FormatInfo that names it.
#pragma once

#include <memory>

#include "format_sink.h"
#include "kq/convert.h"
#include "pipeline.h"
#include "writer.h"

namespace kq::convert::detail {

// Makes the format's renderer over `out`; `pipeline` comes with the
// conversion's settings and the renderer's row may change them (json takes
// command lines as blocks, not as text).
using RendererFactory = std::unique_ptr<DocumentSink> (*)(Writer& out, PipelineSettings& pipeline,
                                                          const SinkSettings& settings);

struct FormatRow {
    FormatInfo info;
    // nullptr for jsonl: the converter writes its record around a conversion
    // in its content's format.
    RendererFactory renderer;
};

const FormatRow& format_row(Format format);

} // namespace kq::convert::detail
