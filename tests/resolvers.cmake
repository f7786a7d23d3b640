# The resolver document's tests; included from cmake/migrate.cmake.
if(ACME_BUILD_TESTS)
  find_package(yaml-cpp REQUIRED)
  find_package(tomlplusplus REQUIRED)
  acme_test(resolvers_test SOURCES ${PROJECT_SOURCE_DIR}/resolvers_test.cc
    LIBS migrate test_harness yaml-cpp tomlplusplus::tomlplusplus)
endif()
