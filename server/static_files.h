// The files twserve serves from memory: the web page at / and its assets,
// and the OpenAPI document of the API. They are compiled in (see
// ui/embed_files.cmake): nothing is read from disk at run time.
#ifndef TWSERVE_STATIC_FILES_H
#define TWSERVE_STATIC_FILES_H

#include <string_view>
#include <vector>

namespace twserve {

struct StaticFile {
    std::string_view path;      // as requested: "/", "/ui/app.js", "/openapi.json"
    std::string_view mediaType; // the Content-Type, with its charset
    std::string_view body;
    bool page;                  // part of the web page, which --no-ui leaves out
};

// Every compiled-in file, in the generated source.
const std::vector<StaticFile>& static_files();

// The file served at path, or nullptr; the page's files only when withPage.
const StaticFile* static_file(std::string_view path, bool withPage);

// The Content-Security-Policy of the page's own responses.
extern const char* const kPagePolicy;

} // namespace twserve

#endif
