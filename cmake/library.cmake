# kq_add_library_exports(TARGET EXPORT_NAME): a shared library of the package,
# kq_tw::EXPORT_NAME once installed. It exports only what the exports.map
# beside its CMakeLists.txt names, finds the libraries it needs beside itself
# ($ORIGIN, in the build tree as once installed), and installs with the
# package's targets.
function(kq_add_library_exports target export_name)
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN"
                                             EXPORT_NAME ${export_name})
  kq_warnings(${target})
  install(TARGETS ${target} EXPORT kq_twTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
