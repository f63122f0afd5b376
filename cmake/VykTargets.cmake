# One helper per kind of target, so warnings and include paths are set in one place.

set(VYK_WARNINGS -Wall -Wextra -Wshadow)
# GCC 12 at -O2 reports overlapping copies inside std::string's operator+ that cannot happen
# (a known false positive of its inliner); the release build of the tests was full of them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VYK_WARNINGS -Wno-restrict)
endif()

# vyk_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
function(vyk_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VYK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Test programs compile their sources in batches (CMake's unity build): each test file parses
# the same GoogleTest and engine headers, which under ASan at -O0 was most of the build's time.
# File-local names must therefore differ between the files of one program. Off, each file is
# compiled alone (for finding which file a compiler message is about).
option(VYK_UNITY_TESTS "Compile each test program's sources in batches" ON)
set(VYK_UNITY_TEST_BATCH 8 CACHE STRING "Test source files compiled together in one batch")
function(vyk_unity_test_sources target)
  if(VYK_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${VYK_UNITY_TEST_BATCH})
  endif()
endfunction()

# vyk_add_test(<name> SOURCES <files...> DEPS <targets...> [LABELS <labels...>]
#              [SHARDS <n>] [COST <seconds>] [TIMEOUT <seconds>])
# One test binary per module, run whole by CTest: a process per case spent most of the suite's
# time starting ASan processes. A heavy binary is split by GoogleTest's own sharding into SHARDS
# tests (<name>/<index>) so that ctest -j spreads it over the cores; COST (the binary's whole run
# time) lets ctest start the heavy ones first on a fresh build that has no timings yet. A failing
# case is named in the binary's output, which --output-on-failure shows.
function(vyk_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS;COST;TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VYK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vyk_test_support GTest::gtest GTest::gtest_main)
  vyk_unity_test_sources(${name})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  math(EXPR cost "(${ARG_COST} + ${ARG_SHARDS} - 1) / ${ARG_SHARDS}")
  foreach(index RANGE ${last})
    if(ARG_SHARDS EQUAL 1)
      set(test ${name})
      set(environment "")
    else()
      set(test ${name}/${index})
      set(environment "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES
      LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} COST ${cost} ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# vyk_add_bench(<name> SOURCES <files...> DEPS <targets...>)
function(vyk_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VYK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vyk_add_fuzzer(<name> SOURCES <files...> DEPS <targets...>)
function(vyk_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
