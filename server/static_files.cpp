#include "static_files.h"

namespace twserve {

// The page loads its script and style sheet from the server and talks only
// to it. A converted HTML document is shown in a sandboxed frame (no
// scripts, an opaque origin) from a blob: URL; that frame inherits this
// policy, and the library's pages carry their style in a <style> element and
// style attributes, hence 'unsafe-inline' for styles only. The page itself
// never builds markup from what it receives (names, metadata, errors are set
// as text), and nothing may be fetched, so no style can reach out.
const char* const kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
    "frame-src blob:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const StaticFile* static_file(std::string_view path, bool withPage) {
    for (const auto& file : static_files())
        if (file.path == path && (withPage || !file.page)) return &file;
    return nullptr;
}

} // namespace twserve
