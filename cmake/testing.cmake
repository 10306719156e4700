enable_testing()
include(GoogleTest)

# Builds every unit-test executable and nothing else (the sanitizer run of scripts/test).
add_custom_target(devbench_unit_tests)

# devbench_add_test(NAME LABEL label SOURCES ... LIBS ...)
# One test executable per area; every gtest case becomes a CTest test carrying the label.
function(devbench_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(devbench_unit_tests ${name})
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60)
endfunction()
