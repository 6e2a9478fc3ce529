# The golden tests, made when CTest reads the tests (or, with UPDATE set, the
# expected outputs written again): every input of each pair in INPUT_SETS
# ("LABEL|EXPECTED_DIR|INPUT;INPUT...", sets separated by "^") against
# EXPECTED_DIR/<name>.<variant> for every variant VARIANTS prints, which come
# from the library's formats table. Set by the file CMake generates: VARIANTS,
# TWCONV, CHECK (golden_check.cmake), INPUT_SETS.
execute_process(COMMAND ${VARIANTS} OUTPUT_VARIABLE variants RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  # Not built yet: one test that says so instead of none.
  add_test(golden.variants ${VARIANTS})
  return()
endif()
string(STRIP "${variants}" variants)
string(REPLACE "\n" ";" variants "${variants}")
string(REPLACE "^" ";" sets "${INPUT_SETS}")
foreach(set ${sets})
  string(REPLACE "|" ";" fields "${set}")
  list(POP_FRONT fields label expected_dir)
  string(REPLACE "," ";" inputs "${fields}")
  foreach(input ${inputs})
    get_filename_component(stem ${input} NAME_WE)
    foreach(variant ${variants})
      set(args -DTWCONV=${TWCONV} -DINPUT=${input} -DFORMAT=${variant} -DEXPECTED=${expected_dir}/${stem}.${variant})
      if(UPDATE)
        execute_process(COMMAND ${CMAKE_COMMAND} ${args} -DUPDATE=1 -P ${CHECK} COMMAND_ERROR_IS_FATAL ANY)
      else()
        add_test(golden.${label}.${stem}.${variant} ${CMAKE_COMMAND} ${args} -P ${CHECK})
        set_tests_properties(golden.${label}.${stem}.${variant} PROPERTIES LABELS golden)
      endif()
    endforeach()
  endforeach()
endforeach()
