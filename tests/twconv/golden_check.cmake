# One golden test: converts INPUT with `twconv -t FORMAT` in the input's
# folder and compares the output byte for byte with EXPECTED. A FORMAT that
# ends in -keep adds --commands keep (the output of the formats before
# command lines were left out). With UPDATE set, writes EXPECTED instead.
#   cmake -DTWCONV=... -DINPUT=... -DFORMAT=... -DEXPECTED=... [-DUPDATE=1] -P golden_check.cmake
get_filename_component(folder ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME)
set(format ${FORMAT})
set(keep)
if(format MATCHES "-keep$")
  string(REGEX REPLACE "-keep$" "" format ${format})
  set(keep --commands keep)
endif()
set(args -t ${format} ${keep})
if(format STREQUAL "html-standalone")
  set(args -t html -s ${keep})
endif()
execute_process(COMMAND ${TWCONV} ${args} ${name}
  WORKING_DIRECTORY ${folder}
  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "twconv ${args} ${INPUT} failed (${rc}): ${errors}")
endif()

if(UPDATE)
  file(WRITE ${EXPECTED} "${actual}")
  return()
endif()
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "no expected output ${EXPECTED}; write it with "
                      "`cmake --build --preset default --target update-goldens` and review it")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  string(RANDOM LENGTH 8 tag)
  set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/golden-actual-${tag})
  file(WRITE ${actual_file} "${actual}")
  execute_process(COMMAND diff -u ${EXPECTED} ${actual_file} OUTPUT_VARIABLE diff)
  file(REMOVE ${actual_file})
  message(FATAL_ERROR "${INPUT} -t ${FORMAT} differs from ${EXPECTED}:\n${diff}")
endif()
