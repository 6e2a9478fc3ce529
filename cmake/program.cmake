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
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                                           INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${P_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${P_DOC} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endfunction()
