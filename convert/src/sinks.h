// The sink of each output format, as the read loop drives it.
#pragma once

#include <memory>
#include <string>

#include "kq/convert.h"

#include "pipeline.h"
#include "writer.h"

namespace kq::convert::detail {

std::unique_ptr<DocumentSink> make_text_sink(Writer& out, const PipelineSettings& settings);
std::unique_ptr<DocumentSink> make_html_sink(Writer& out, const PipelineSettings& settings,
                                             bool standalone, const std::string& title, bool tables);
std::unique_ptr<DocumentSink> make_markdown_sink(Writer& out, const PipelineSettings& settings, bool tables);
// blockLines: the blocks format, one block a line and the metadata last.
std::unique_ptr<DocumentSink> make_json_sink(Writer& out, const PipelineSettings& settings,
                                             bool blockLines);
// Every output call as the module made it (the pipeline only counts).
std::unique_ptr<DocumentSink> make_raw_sink(Writer& out, const PipelineSettings& settings);
// Word-processor packages; `commands` Keep: command lines kept as paragraphs.
std::unique_ptr<DocumentSink> make_docx_sink(Writer& out, const PipelineSettings& settings, Commands commands);
std::unique_ptr<DocumentSink> make_odt_sink(Writer& out, const PipelineSettings& settings, Commands commands);

} // namespace kq::convert::detail
