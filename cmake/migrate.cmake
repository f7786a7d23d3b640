# The migration command at the repository root: a library of its steps, so the
# tests can call them, and the executable around main.cc.
set(MIGRATE_SOURCES)
foreach(unit IN ITEMS fatal version v1 scan v2 resolvers)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${unit}.cc)
    list(APPEND MIGRATE_SOURCES ${PROJECT_SOURCE_DIR}/${unit}.cc)
  endif()
endforeach()
add_library(migrate STATIC ${MIGRATE_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/empty.cc)
target_include_directories(migrate PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(migrate PUBLIC platform_errors)
foreach(lib IN ITEMS pkg_archivereader pkg_archiver pkg_acme pkg_provider_acme
                     pkg_tlsutil pkg_types parse platform_json platform_yaml
                     platform_toml pkg_log)
  if(TARGET ${lib})
    target_link_libraries(migrate PUBLIC ${lib})
  endif()
endforeach()

add_executable(acme-migrate ${PROJECT_SOURCE_DIR}/main.cc)
target_link_libraries(acme-migrate PRIVATE migrate)
if(TARGET platform_flag)
  target_link_libraries(acme-migrate PRIVATE platform_flag)
endif()
install(TARGETS acme-migrate RUNTIME DESTINATION bin)
include(${PROJECT_SOURCE_DIR}/tests/resolvers.cmake OPTIONAL)
