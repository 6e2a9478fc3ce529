# The steps of the tests that use an installed tree (cmake -P scripts).
#   run(COMMAND...)                          runs it; fails the test with its output; `out` holds stdout
#   install_into(BUILD_DIR PREFIX FILES...)  a fresh install of the build, with FILES (relative) in place
#   pkg_config_flags(PREFIX LIBDIR PACKAGE)  `out`: compile and link flags as a list, empty without pkg-config
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(install_into build_dir prefix)
  file(REMOVE_RECURSE ${prefix})
  run(${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix})
  foreach(f ${ARGN})
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
endfunction()

function(pkg_config_flags prefix libdir package)
  set(out "" PARENT_SCOPE)
  find_program(PKG_CONFIG NAMES pkg-config pkgconf)
  if(NOT PKG_CONFIG)
    message(STATUS "no pkg-config: the pkg-config file is not tried")
    return()
  endif()
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
  run(${PKG_CONFIG} --cflags --libs ${package})
  separate_arguments(flags UNIX_COMMAND "${out}")
  set(out "${flags}" PARENT_SCOPE)
endfunction()
