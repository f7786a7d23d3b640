# The migration command at the repository root: a library of its steps, so the
# tests can call them, and the executable around main.cc.
add_library(migrate STATIC
  ${PROJECT_SOURCE_DIR}/fatal.cc
  ${PROJECT_SOURCE_DIR}/stops.cc
  ${PROJECT_SOURCE_DIR}/version.cc
  ${PROJECT_SOURCE_DIR}/v1.cc
  ${PROJECT_SOURCE_DIR}/scan.cc
  ${PROJECT_SOURCE_DIR}/output.cc
  ${PROJECT_SOURCE_DIR}/v2.cc
  ${PROJECT_SOURCE_DIR}/resolvers.cc)
target_include_directories(migrate PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(migrate PUBLIC
  platform_errors platform_io platform_json platform_text platform_yaml
  platform_toml
  pkg_archivereader pkg_archiver pkg_acme pkg_provider_acme pkg_tlsutil
  pkg_types parse pkg_log)

add_executable(acme-migrate ${PROJECT_SOURCE_DIR}/main.cc)
target_link_libraries(acme-migrate PRIVATE migrate platform_flag
  platform_process)
# Installed by cmake/packaging.cmake, with its manual page.
