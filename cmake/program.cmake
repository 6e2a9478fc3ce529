# kq_add_program(NAME SOURCE CORE MAN DOC): a program of the project built from
# SOURCE and linked with its CORE library, in build/bin, installed with its
# man page and its page of docs. It finds libkq_host.so (and that the module)
# by its build RPATH in the build tree, and in the lib folder beside bin once
# installed; the module is loaded at run time, so it is built too.
function(kq_add_program name)
  cmake_parse_arguments(P "" "SOURCE;CORE;MAN;DOC" "" ${ARGN})
  add_executable(${name} ${P_SOURCE})
  target_link_libraries(${name} PRIVATE ${P_CORE})
  kq_warnings(${name})
  add_dependencies(${name} kq_tw)
  file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(install_rpath "$ORIGIN/${bin_to_lib}")
  # The build tree's run path ($ORIGIN/.., the build folder) goes into the
  # file as it is built, and installing rewrites it in place to the lib
  # folder. CMake's own rewriting would append ':' to it, empty entries that
  # the loader reads as the current folder; here it is written out with "/."
  # steps to the installed one's length instead.
  set(build_rpath "$ORIGIN/..")
  string(LENGTH "${install_rpath}" install_length)
  string(LENGTH "${build_rpath}" build_length)
  while(build_length LESS install_length)
    string(APPEND build_rpath "/.")
    math(EXPR build_length "${build_length} + 2")
  endwhile()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                           BUILD_WITH_INSTALL_RPATH ON
                                           INSTALL_RPATH "${build_rpath}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\"
                    OLD_RPATH \"${build_rpath}\" NEW_RPATH \"${install_rpath}\")")
  install(FILES ${P_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${P_DOC} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()
