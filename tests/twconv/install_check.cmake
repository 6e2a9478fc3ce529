# Installs the build into a scratch prefix and uses it as a user would:
# the files in place, twconv running from there with nothing but its RUNPATH,
# a host program built with find_package(kq_tw) and with pkg-config.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=... -DBINDIR=... -DINCLUDEDIR=...
#         -DMANDIR=... -DFIXTURE=... -DEXPECTED_TEXT=... -DCONSUMER=... -P install_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/install_steps.cmake)

install_into(${BUILD_DIR} ${PREFIX} ${LIBDIR}/libkq_tw.so ${LIBDIR}/libkq_host.so ${BINDIR}/twconv
          ${INCLUDEDIR}/kq_tw/kq/host.h ${INCLUDEDIR}/kq_tw/kq/document.h
          ${INCLUDEDIR}/kq_tw/host/filter_entry.h ${INCLUDEDIR}/kq_tw/host/output_routines.h
          ${LIBDIR}/cmake/kq_tw/kq_twConfig.cmake ${LIBDIR}/pkgconfig/kq_tw.pc
          ${MANDIR}/man1/twconv.1)

# twconv finds the libraries by its RUNPATH alone.
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${PREFIX}/${BINDIR}/twconv -t text ${FIXTURE})
file(READ ${EXPECTED_TEXT} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "installed twconv wrote:\n${out}\nexpected:\n${expected}")
endif()

set(expected_module "module ${PREFIX}/${LIBDIR}/libkq_tw.so\n")

# A host built with the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${PREFIX}/consumer-build -G Ninja
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${PREFIX}/consumer-build)
run(${PREFIX}/consumer-build/consumer ${FIXTURE})
if(NOT out MATCHES "^${expected_module}chars [1-9][0-9]*\nend [0-9]\n$")
  message(FATAL_ERROR "the CMake-built host printed:\n${out}")
endif()

# A host built with pkg-config.
pkg_config_flags(${PREFIX} ${LIBDIR} kq_tw)
if(NOT out)
  return()
endif()
set(flags ${out})
run(${PKG_CONFIG} --variable=module kq_tw)
string(STRIP "${out}" module)
if(NOT EXISTS ${module})
  message(FATAL_ERROR "pkg-config names a module that is not there: ${module}")
endif()
run(c++ -std=c++20 ${CONSUMER}/consumer.cpp ${flags} -Wl,-rpath,${PREFIX}/${LIBDIR}
    -o ${PREFIX}/consumer-pc)
run(${PREFIX}/consumer-pc ${FIXTURE})
if(NOT out MATCHES "^${expected_module}chars [1-9][0-9]*\nend [0-9]\n$")
  message(FATAL_ERROR "the pkg-config-built host printed:\n${out}")
endif()
