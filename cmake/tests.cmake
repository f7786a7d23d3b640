# The test libraries and acme_test(), included from the top-level build file
# before the folders. GoogleTest runs the tests; yaml-cpp and toml++ read our
# configuration files back, in the tests and in the emitters' fuzz targets.
#
# ACME_BUILD_TESTS=AUTO (the default) builds the tests when all three are
# installed and otherwise says so in one line and builds the tool alone;
# ON insists on them; OFF never looks for them. Past this file the variable
# holds ON or OFF.
set(acme_test_packages GTest yaml-cpp tomlplusplus)
if(ACME_BUILD_TESTS STREQUAL "AUTO")
  set(acme_tests_wanted TRUE)
  set(acme_tests_required FALSE)
elseif(ACME_BUILD_TESTS)
  set(acme_tests_wanted TRUE)
  set(acme_tests_required TRUE)
else()
  set(acme_tests_wanted FALSE)
  set(acme_tests_required FALSE)
endif()

if(acme_tests_required)
  foreach(package IN LISTS acme_test_packages)
    find_package(${package} REQUIRED)
  endforeach()
elseif(acme_tests_wanted OR ACME_FUZZ)
  set(acme_missing_packages)
  foreach(package IN LISTS acme_test_packages)
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      list(APPEND acme_missing_packages ${package})
    endif()
  endforeach()
  if(acme_tests_wanted AND acme_missing_packages)
    list(JOIN acme_missing_packages ", " missing)
    message(STATUS "Tests off: ${missing} not found "
                   "(scripts/setup test installs them)")
    set(acme_tests_wanted FALSE)
  endif()
endif()
# A normal variable shadows the cache entry for the rest of the configure.
if(acme_tests_wanted)
  set(ACME_BUILD_TESTS ON)
  enable_testing()
  include(GoogleTest)
  # The test programs link with lld where it is installed (scripts/setup test
  # installs it): it links them in half the time of the system's linker, and
  # they are linked once per build and never shipped. What ships keeps the
  # system's linker. Nothing a sanitized build makes ships: every program of
  # it links with lld.
  find_program(ACME_TEST_LINKER ld.lld)
  if(ACME_TEST_LINKER AND ACME_SANITIZE)
    add_link_options(-fuse-ld=lld)
  endif()
  # GoogleTest's header takes most of the compile time of a test program at
  # -O0; every test program shares one precompiled copy, built here.
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/acme_test_pch.cc CONTENT "")
  add_library(acme_test_pch OBJECT ${PROJECT_BINARY_DIR}/acme_test_pch.cc)
  target_link_libraries(acme_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(acme_test_pch PRIVATE <gtest/gtest.h>)
else()
  set(ACME_BUILD_TESTS OFF)
endif()

# acme_test_code(TARGET): compile TARGET as test code: one unit per program
# and without optimisation, which takes about half the compile time of -O2.
# It is built twice per test run (plain and sanitized) and its own speed
# matters little; the code under test keeps the build's flags.
# ACME_TEST_CODE marks it, for the fuzz build: the fuzzers need coverage of
# the code under test, not of the tests.
function(acme_test_code target)
  target_compile_options(${target} PRIVATE -O0 -Winvalid-pch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON ACME_TEST_CODE ON)
endfunction()
if(ACME_BUILD_TESTS)
  acme_test_code(acme_test_pch)
endif()

# acme_test(NAME SOURCES a_test.cc ... LIBS lib ... [ENVIRONMENT VAR=value ...]
#            [NOT_SANITIZED pattern ...]):
# one GoogleTest program whose cases run from the folder that declares it, so
# testdata/ is at hand, linked with the shared test helpers.
# In a plain build each case is a test of its own (ctest -R picks one), and
# the cases are listed when CTest runs, not after each link, so a build does
# not wait for every test program to start once. In a sanitized build the
# program is one test that runs its cases in one process: a sanitized
# process takes long to start and to end, and starting one per case doubled
# the suite's time. The cases matching a NOT_SANITIZED pattern (GoogleTest's
# filter syntax) do not run there.
function(acme_test name)
  if(NOT ACME_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;NOT_SANITIZED"
                        ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Every test program has the shared helpers of platform/testutil at hand.
  target_link_libraries(${name} PRIVATE ${T_LIBS} platform_testutil
                                        GTest::gtest_main)
  acme_test_code(${name})
  target_precompile_headers(${name} REUSE_FROM acme_test_pch)
  if(ACME_TEST_LINKER AND NOT ACME_SANITIZE)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
  if(ACME_SANITIZE)
    set(filter)
    if(T_NOT_SANITIZED)
      list(JOIN T_NOT_SANITIZED ":" skipped)
      set(filter "--gtest_filter=-${skipped}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(T_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
    return()
  endif()
  set(properties)
  if(T_ENVIRONMENT)
    set(properties PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    ${properties})
endfunction()
