# kq_robust_harness: drives a document through the module's ABI with a
# configurable host and checks each read; shared by the robustness tests and
# the fuzz targets. Included from both; defined once.
if(NOT TARGET kq_robust_harness)
  set(kq_harness_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(kq_robust_harness STATIC
    ${kq_harness_dir}/call_log.cpp
    ${kq_harness_dir}/documents.cpp
    ${kq_harness_dir}/driver.cpp
    ${kq_harness_dir}/host_config.cpp
    ${kq_harness_dir}/watched_file.cpp
  )
  target_include_directories(kq_robust_harness PUBLIC ${kq_harness_dir}
                                                      ${PROJECT_SOURCE_DIR}/tests/support
                                                      ${PROJECT_SOURCE_DIR}
                                                      ${PROJECT_SOURCE_DIR}/tools)
  if(TARGET kq_test_support)
    target_link_libraries(kq_robust_harness PUBLIC kq_test_support)
  else()
    target_sources(kq_robust_harness PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/memory_host_file.cpp)
  endif()
  kq_warnings(kq_robust_harness)
endif()
