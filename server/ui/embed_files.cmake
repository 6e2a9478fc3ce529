# Writes a C++ source holding files as byte arrays, served from memory.
# cmake -DOUTPUT=file.cpp -DLIST=files.list -P embed_files.cmake
# LIST has a line per file: URL|MEDIA_TYPE|PAGE|PATH, PAGE 1 for the web
# page's files (which --no-ui leaves out), 0 otherwise. Every file is UTF-8
# text: its Content-Type is the media type with charset=utf-8.
file(STRINGS "${LIST}" FILES)
set(arrays "")
set(entries "")
set(index 0)
foreach(entry IN LISTS FILES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 url)
  list(GET parts 1 media_type)
  list(GET parts 2 page)
  list(GET parts 3 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n${bytes}};\n")
  if(page)
    set(page_value "true")
  else()
    set(page_value "false")
  endif()
  string(APPEND entries "    {\"${url}\", \"${media_type}; charset=utf-8\", bytes_of(kFile${index}, sizeof kFile${index}), ${page_value}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Made by server/ui/embed_files.cmake from the files it names: not to be edited.
#include \"static_files.h\"

namespace twserve {
namespace {

${arrays}
std::string_view bytes_of(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

} // namespace

const std::vector<StaticFile>& static_files() {
    static const std::vector<StaticFile> files{
${entries}    };
    return files;
}

} // namespace twserve
")
# Written only when it changes, so that an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
