# JSON text of the account record; included from this folder's build file.
add_library(pkg_provider_acme_json STATIC
  ${CMAKE_CURRENT_LIST_DIR}/account_json.cc)
target_include_directories(pkg_provider_acme_json PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pkg_provider_acme_json PUBLIC platform_errors
                                                    platform_json pkg_types)

acme_test(pkg_provider_acme_account_json_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/account_json_test.cc
  LIBS pkg_provider_acme_json)

# Users of the account record get its JSON text with it.
if(TARGET pkg_provider_acme)
  target_link_libraries(pkg_provider_acme PUBLIC pkg_provider_acme_json)
endif()
