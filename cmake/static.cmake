# ACME_STATIC: a release binary with no dynamic dependencies at all, to copy to
# any x86-64 Linux host (kernel 3.2 or later). Everything is linked in: OpenSSL's
# libcrypto, libdeflate, libstdc++, libgcc and glibc. The binary has no program
# interpreter, so it also starts where no loader and no libc are installed.
#
# The linker warns that libcrypto's calls to getaddrinfo, gethostbyname and
# dlopen would need the shared libraries of the build host's glibc at run
# time. Those calls serve network addresses and provider or engine modules,
# which the tool never uses: libcrypto starts without its configuration file
# (platform/crypto/library_init.h), so no module is ever loaded, and
# tests/static_binary_test runs a copy in which the three functions stop the
# program, on every sample and in an empty root.
#
# Include this file before OpenSSL and libdeflate are looked up: it makes the
# lookups find the archives (.a) instead of the shared libraries.
option(ACME_STATIC
  "Link everything statically, glibc included: no dynamic dependencies"
  OFF)

if(ACME_STATIC)
  if(ACME_SANITIZE)
    message(FATAL_ERROR "ACME_STATIC and ACME_SANITIZE cannot be combined")
  endif()
  # FindOpenSSL picks libcrypto.a and adds the threads and dl libraries it needs.
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  # pkg_check_modules resolves -ldeflate through find_library: archives only.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

  # Once the lookups have run, refuse shared libraries that slipped through.
  function(acme_check_static_libraries)
    foreach(library IN LISTS OPENSSL_CRYPTO_LIBRARY LIBDEFLATE_LINK_LIBRARIES)
      if(NOT library MATCHES "\\.a$")
        message(FATAL_ERROR
          "ACME_STATIC: ${library} is not a static library; install "
          "libssl-dev and libdeflate-dev, which provide libcrypto.a and libdeflate.a")
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL acme_check_static_libraries)
endif()

# acme_project_link(NAME static|dynamic SOURCE...): main.cc and SOURCE... linked
# against the project's libraries, with libcrypto and libdeflate as archives
# and -static (as ACME_STATIC links), or as shared libraries (as a default
# build links). A build can so hold both forms of the same code, one link
# apart, for the tests that compare them. Call it once every folder is added.
function(acme_project_link name linkage)
  set(project_libraries)
  foreach(folder IN LISTS ACME_FOLDERS ITEMS .)
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}
      PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND project_libraries ${target})
      endif()
    endforeach()
  endforeach()
  list(TRANSFORM project_libraries REPLACE "(.+)" "$<TARGET_FILE:\\1>"
    OUTPUT_VARIABLE project_archives)
  if(linkage STREQUAL "static")
    find_library(ACME_LIBCRYPTO_A NAMES libcrypto.a REQUIRED)
    find_library(ACME_LIBDEFLATE_A NAMES libdeflate.a REQUIRED)
    set(external ${ACME_LIBCRYPTO_A} ${ACME_LIBDEFLATE_A})
  else()
    # The linker prefers the shared libraries for -l.
    set(external -lcrypto -ldeflate)
  endif()
  find_package(Threads REQUIRED)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/main.cc ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # A group, so the archives' order does not matter.
  target_link_libraries(${name} PRIVATE
    -Wl,--start-group ${project_archives} ${external} -Wl,--end-group
    Threads::Threads ${CMAKE_DL_LIBS})
  if(linkage STREQUAL "static")
    target_link_options(${name} PRIVATE -static)
  endif()
  add_dependencies(${name} ${project_libraries})
endfunction()

# acme_trapped_link(NAME): the static link with dlopen, getaddrinfo and
# gethostbyname replaced by a stop (tests/static_trap.cc), for
# tests/static_binary_test.
function(acme_trapped_link name)
  acme_project_link(${name} static ${PROJECT_SOURCE_DIR}/tests/static_trap.cc)
  target_link_options(${name} PRIVATE
    -Wl,--wrap=dlopen,--wrap=getaddrinfo,--wrap=gethostbyname)
endfunction()

# The tool itself is linked with -static; the test programs of such a build
# keep the shared libraries their test libraries come as. scripts/build-static
# checks the binary without the tests' build: it needs the dynamic form of the
# same code and the trapped one, built on request only.
if(ACME_STATIC)
  function(acme_static_binaries)
    target_link_options(acme-migrate PRIVATE -static)
    if(NOT ACME_BUILD_TESTS)
      acme_project_link(acme-migrate-dynamic dynamic)
      acme_trapped_link(acme-migrate-trapped)
      set_target_properties(acme-migrate-dynamic acme-migrate-trapped
        PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR}
    CALL acme_static_binaries)
endif()
