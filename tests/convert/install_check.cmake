# Installs the build into a scratch prefix and builds a program against the
# conversion library there, with find_package(kq_tw) and with pkg-config;
# each converts a sample to the text expected.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DLIBDIR=... -DINCLUDEDIR=... -DSAMPLE=...
#         -DEXPECTED_TEXT=... -DCONSUMER=... -DSTEPS=... -P install_check.cmake
include(${STEPS})

install_into(${BUILD_DIR} ${PREFIX} ${LIBDIR}/libkq_convert.so ${INCLUDEDIR}/kq_tw/kq/convert.h
             ${LIBDIR}/pkgconfig/kq_convert.pc)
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

pkg_config_flags(${PREFIX} ${LIBDIR} kq_convert)
if(out)
  run(c++ -std=c++20 ${CONSUMER}/convert_consumer.cpp ${out} -Wl,-rpath,${PREFIX}/${LIBDIR}
      -o ${PREFIX}/convert-consumer-pc)
  expect_text(${PREFIX}/convert-consumer-pc)
endif()
