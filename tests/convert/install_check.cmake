# Installs the build into a scratch prefix and builds a program against the
# conversion library there, with find_package(kq_tw) and with pkg-config;
# each converts a sample to the text expected.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=... -DINCLUDEDIR=... -DSAMPLE=...
#         -DEXPECTED_TEXT=... -DCONSUMER=... -P install_check.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(f ${LIBDIR}/libkq_convert.so ${INCLUDEDIR}/kq_tw/kq/convert.h ${LIBDIR}/pkgconfig/kq_convert.pc)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ ${EXPECTED_TEXT} expected)

function(expect_text program)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${program} ${SAMPLE})
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${program} wrote:\n${out}\nexpected:\n${expected}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${PREFIX}/convert-consumer-build -G Ninja
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${PREFIX}/convert-consumer-build)
expect_text(${PREFIX}/convert-consumer-build/convert_consumer)

find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(STATUS "no pkg-config: the pkg-config file is not tried")
  return()
endif()
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs kq_convert)
separate_arguments(flags UNIX_COMMAND "${out}")
run(c++ -std=c++20 ${CONSUMER}/convert_consumer.cpp ${flags} -Wl,-rpath,${PREFIX}/${LIBDIR}
    -o ${PREFIX}/convert-consumer-pc)
expect_text(${PREFIX}/convert-consumer-pc)
