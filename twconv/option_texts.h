// What twconv's help and usage errors say of formats and code pages, made
// from the conversion library's tables so that a new format or code page is
// named everywhere without being written here.
#pragma once

#include <string>

namespace twconv {

// The formats section of --help: each format offered, its alias and what it
// is, wrapped at 77 columns.
std::string formats_help();
// "text (default), html, json, jsonl, markdown (md), raw"
std::string format_choices();
// "text, html, json, jsonl, markdown (md) or raw"
std::string format_alternatives();
// ".txt, .html, .json, .md, .raw": the extensions of --output-dir's files.
std::string output_extensions();
// "auto (default), 437, 850, 1252" and "auto, 437, 850 or 1252".
std::string codepage_choices();
std::string codepage_alternatives();
// "text or markdown": the formats a jsonl record's content may be in
// ("text (default) or markdown" with the default marked).
std::string content_alternatives(bool markDefault = false);

} // namespace twconv
