# libkq_tw.so, the filter module: C ABI only, no C++ runtime, no exported
# name beyond the list in filter/exports.map.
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
set(kq_exports ${PROJECT_SOURCE_DIR}/filter/exports.map)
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
