# kq_add_library_exports(TARGET EXPORT_NAME): a shared library of the package,
# kq_tw::EXPORT_NAME once installed. It exports only what the exports.map
# beside its CMakeLists.txt names (the names its public headers declare),
# finds the libraries it needs beside itself ($ORIGIN, in the build tree as
# once installed), and installs with the package's targets.
#
# Its file carries the package's version, its soname the major version
# (libkq_host.so.1 -> libkq_host.so.1.0.0), and the unversioned name links
# to it for building against the library.
#
# Start-up: a program pays at its start for every symbol the loader looks
# up. Inline functions stay out of the dynamic symbol table
# (-fvisibility-inlines-hidden); calls inside the library bind inside it
# (-fno-semantic-interposition, -Bsymbolic-functions), so the loader resolves
# only what crosses a library's edge; libraries that no name is taken from
# are not recorded as needed (--as-needed).
function(kq_add_library_exports target export_name)
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  target_compile_options(${target} PRIVATE -fvisibility-inlines-hidden -fno-semantic-interposition)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,-O1 -Wl,--as-needed
                                        -Wl,--hash-style=gnu -Wl,-Bsymbolic-functions)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN"
                                             VERSION ${PROJECT_VERSION}
                                             SOVERSION ${PROJECT_VERSION_MAJOR}
                                             EXPORT_NAME ${export_name})
  kq_warnings(${target})
  install(TARGETS ${target} EXPORT kq_twTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
