enable_testing()
include(GoogleTest)

# Builds every unit-test executable and nothing else (the sanitizer run of scripts/test).
add_custom_target(devbench_unit_tests)

# devbench_add_test(NAME [ONE_PROCESS] LABEL label SOURCES ... LIBS ...)
# One test executable per area; every gtest case becomes a CTest test carrying the label. With
# ONE_PROCESS the cases share one costly set-up (an installation, a package build) in a single
# run, which CTest lists as one test.
function(devbench_add_test name)
  cmake_parse_arguments(ARG "ONE_PROCESS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(devbench_unit_tests ${name})
  endif()
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
    return()
  endif()
  # A cross build lists the cases when the tests run (under Wine), so building needs no Wine.
  if(CMAKE_CROSSCOMPILING)
    set(discovery_mode PRE_TEST)
  else()
    set(discovery_mode POST_BUILD)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE ${discovery_mode})
endfunction()
