# JSON text of the v2 certificate record; included from this folder's build
# file.
add_library(pkg_acme_json STATIC ${CMAKE_CURRENT_LIST_DIR}/cert_json.cc)
target_include_directories(pkg_acme_json PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pkg_acme_json PUBLIC platform_errors platform_json
                                           pkg_types)

acme_test(pkg_acme_cert_json_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cert_json_test.cc
  LIBS pkg_acme_json)

# Users of the certificate record get its JSON text with it.
if(TARGET pkg_acme)
  target_link_libraries(pkg_acme PUBLIC pkg_acme_json)
endif()
