# libkq_tw.so, the filter module: C ABI only, no C++ runtime, no exported
# name beyond the list in host/entry_points.h.
add_library(kq_tw_objects OBJECT
  stream/tw_stream.cpp
  decoder/bracketed_code.cpp
  decoder/code_line.cpp
  decoder/dot_command.cpp
  decoder/layout_index.cpp
  decoder/layout_interpreter.cpp
  decoder/line_start.cpp
  decoder/number_reader.cpp
  decoder/ruler.cpp
  decoder/text_decoder.cpp
  filter/do_nothing.cpp
  filter/exported_data.cpp
  filter/info.cpp
  filter/local_up.cpp
  filter/proc_record.cpp
  filter/routine_table.cpp
  filter/state_block.cpp
  filter/stream_open.cpp
  filter/stream_read.cpp
  filter/stream_seek.cpp
)
target_include_directories(kq_tw_objects PUBLIC ${PROJECT_SOURCE_DIR})
kq_warnings(kq_tw_objects)
target_compile_options(kq_tw_objects PRIVATE -fno-exceptions -fno-rtti -fno-threadsafe-statics
                                             -fvisibility=hidden -fvisibility-inlines-hidden)

add_library(kq_tw SHARED $<TARGET_OBJECTS:kq_tw_objects>)

# The version script and the list the exported-name check reads, both made
# from the one list of exports in host/entry_points.h.
set(kq_export_list ${PROJECT_SOURCE_DIR}/host/entry_points.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kq_export_list})
file(READ ${kq_export_list} kq_export_text)
string(FIND "${kq_export_text}" "#define KQ_EXPORTED_DATA" kq_data_at)
string(SUBSTRING "${kq_export_text}" 0 ${kq_data_at} kq_function_text)
string(SUBSTRING "${kq_export_text}" ${kq_data_at} -1 kq_data_text)
function(kq_export_names text out)
  string(REGEX MATCHALL "\n +X\\([A-Za-z_][A-Za-z0-9_]*," items "${text}")
  set(names "")
  foreach(item ${items})
    string(REGEX REPLACE "^\n +X\\(([A-Za-z_0-9]*),$" "\\1" name "${item}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
kq_export_names("${kq_function_text}" kq_export_functions)
kq_export_names("${kq_data_text}" kq_export_data)
list(JOIN kq_export_functions "; " kq_functions_joined)
list(JOIN kq_export_data "; " kq_data_joined)
set(kq_exports ${CMAKE_BINARY_DIR}/kq_tw_exports.map)
file(CONFIGURE OUTPUT ${kq_exports} CONTENT
"/* Made by cmake/module.cmake from host/entry_points.h. */
{
  global:
    ${kq_functions_joined};
    ${kq_data_joined};
  local: *;
};
")
list(TRANSFORM kq_export_functions PREPEND "function " OUTPUT_VARIABLE kq_function_lines)
list(TRANSFORM kq_export_data PREPEND "data " OUTPUT_VARIABLE kq_data_lines)
list(JOIN kq_function_lines "\n" kq_function_lines)
list(JOIN kq_data_lines "\n" kq_data_lines)
set(KQ_EXPORT_NAMES_FILE ${CMAKE_BINARY_DIR}/kq_tw_exports.txt)
file(CONFIGURE OUTPUT ${KQ_EXPORT_NAMES_FILE} CONTENT "${kq_function_lines}\n${kq_data_lines}\n")

# -Bsymbolic: the module's own references to its exported names (the routine
# table, SODummy, TwInit, VwTwOverlayId) bind to its own definitions, even in
# a host process that defines the same names.
target_link_options(kq_tw PRIVATE -Wl,--version-script=${kq_exports} -Wl,-z,relro -Wl,-z,now
                                  -Wl,--enable-new-dtags -Wl,-Bsymbolic)
if(NOT KQ_SANITIZE)
  # A sanitizer runtime comes from the executable, so only a plain build can
  # insist that every name resolves.
  target_link_options(kq_tw PRIVATE -Wl,--no-undefined)
endif()
# Linking as C keeps libstdc++ out: the module uses only the C library.
set_target_properties(kq_tw PROPERTIES
  LINKER_LANGUAGE C
  LINK_DEPENDS ${kq_exports}
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN")
# The host imports come from libkq_host.so, found beside the module.
target_link_libraries(kq_tw PRIVATE kq_host)

install(TARGETS kq_tw LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The same objects as a static library, for tests that call the stream and
# decoder operations directly.
add_library(kq_tw_internal STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:kq_tw_objects>)
target_include_directories(kq_tw_internal PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kq_tw_internal PUBLIC kq_host)
