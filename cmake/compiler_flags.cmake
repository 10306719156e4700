add_compile_options(-Wall -Wextra -Wpedantic)
if(DEVBENCH_WERROR)
  add_compile_options(-Werror)
  # GCC 12 warns falsely about overlapping copies in "literal" + std::string at -O3, as Release
  # builds it (its bug 105651); the warning stays on, it just does not stop that build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<CONFIG:Release>:-Wno-error=restrict>)
  endif()
endif()
if(DEVBENCH_SANITIZE)
  add_compile_options(-fsanitize=${DEVBENCH_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${DEVBENCH_SANITIZE})
endif()
if(DEVBENCH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DEVBENCH_FUZZ needs clang (libFuzzer): CC=clang CXX=clang++")
  endif()
  # Every library gets the coverage counters libFuzzer steers by; only the fuzzers link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
