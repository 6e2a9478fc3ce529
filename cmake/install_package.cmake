# What `cmake --install` puts beside the libraries for programs that host
# the module or convert with it: the headers, a CMake package (find_package(kq_tw)) and a
# pkg-config file. Both describe the install tree relative to themselves, so
# `cmake --install --prefix DIR` may choose the prefix late.
include(CMakePackageConfigHelpers)

set(kq_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/kq_tw)
list(TRANSFORM KQ_PUBLIC_HOST_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/host/ OUTPUT_VARIABLE kq_host_headers)
install(FILES ${kq_host_headers} DESTINATION ${kq_include_dir}/host)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/refhost/include/kq DESTINATION ${kq_include_dir}
        FILES_MATCHING PATTERN "*.h")

set(kq_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kq_tw)
install(EXPORT kq_twTargets NAMESPACE kq_tw:: DESTINATION ${kq_cmake_dir})
set(KQ_MODULE_DIR ${CMAKE_INSTALL_LIBDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kq_twConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kq_twConfig.cmake
  INSTALL_DESTINATION ${kq_cmake_dir}
  PATH_VARS KQ_MODULE_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kq_twConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kq_twConfig.cmake ${PROJECT_BINARY_DIR}/kq_twConfigVersion.cmake
        DESTINATION ${kq_cmake_dir})

# The pkg-config file finds the prefix from its own folder.
file(RELATIVE_PATH KQ_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" KQ_PC_TO_PREFIX "${KQ_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kq_tw.pc.in ${PROJECT_BINARY_DIR}/kq_tw.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kq_convert.pc.in ${PROJECT_BINARY_DIR}/kq_convert.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kq_tw.pc ${PROJECT_BINARY_DIR}/kq_convert.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/docs/host-library.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
