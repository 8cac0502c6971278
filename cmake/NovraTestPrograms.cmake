# The test programs (the test executables, the entry points and helpers they link, the small programs they
# start) compile without optimisation (-O0) in every build type: they are half of the build's compile time,
# mostly GoogleTest's and Qt Test's generated code, and run once a build, while the libraries they test keep the
# build type's optimisation. At -O1 their batches took about half as long again to compile, and the tests ran
# no faster as a whole. The warnings are the same.
#
# Those that use GoogleTest (GTEST) also share one precompiled header of GoogleTest, GoogleMock and the
# standard headers the tests use most, made once by novra_test_pch: every test source would otherwise parse
# them again. A precompiled header is only used with the flags it was made with, so these programs all compile
# with -fPIC, as the Qt ones must. With -DNOVRA_UNITY=OFF nothing is precompiled, so that build
# still shows an include a source is missing.
set(NOVRA_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <filesystem> <fstream> <functional> <future> <map> <mutex> <optional> <set>
  <string> <thread> <vector>)

function(novra_test_program target)
  cmake_parse_arguments(A "GTEST" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -O0)
  if(A_GTEST)
    target_compile_options(${target} PRIVATE -fPIC)
    # Qt's D-Bus module defines _REENTRANT (what -pthread defines), which the standard headers read.
    target_compile_definitions(${target} PRIVATE _REENTRANT)
    if(NOVRA_UNITY AND NOT target STREQUAL novra_test_pch)
      target_precompile_headers(${target} REUSE_FROM novra_test_pch)
    endif()
  endif()
endfunction()

if(NOVRA_BUILD_TESTS AND NOVRA_UNITY)
  set(placeholder ${CMAKE_BINARY_DIR}/placeholders/novra_test_pch.cpp)
  file(WRITE ${placeholder} "// Only the precompiled header of the test programs.\n")
  add_library(novra_test_pch OBJECT ${placeholder})
  target_link_libraries(novra_test_pch PRIVATE GTest::gmock GTest::gtest Threads::Threads)
  target_precompile_headers(novra_test_pch PRIVATE ${NOVRA_TEST_PRECOMPILED_HEADERS})
  novra_test_program(novra_test_pch GTEST)
endif()

# novra_test_starts(<test target> <program target>...): the tests start these programs, so they are built
# before the tests link. With Ninja the link alone waits for them (the tests compile meanwhile, instead of
# waiting for the application and every library it links); other generators order the whole targets.
function(novra_test_starts target)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    foreach(program IN LISTS ARGN)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
    endforeach()
  else()
    add_dependencies(${target} ${ARGN})
  endif()
endfunction()

# novra_add_gtests(<test target> [SHARDS <n>]): registers a test program with CTest as <n> tests, each
# running every n-th of the program's tests in one process (GoogleTest's sharding): a process starts Qt and
# loads the fonts once for its share of the tests instead of once for each test, and the shares run side
# by side. A failing share prints each failing test by name.
function(novra_add_gtests target)
  cmake_parse_arguments(A "" "SHARDS" "" ${ARGN})
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name ${target})
    if(A_SHARDS GREATER 1)
      math(EXPR shown "${index} + 1")
      set(name "${target}.${shown}of${A_SHARDS}")
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}"
      # Before the short programs, after the drives: the long shares set the suite's time otherwise.
      COST 100)
  endforeach()
endfunction()
