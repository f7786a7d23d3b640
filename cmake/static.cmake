# How the tool's executables are linked, and ACME_STATIC.
#
# libcrypto and libdeflate are the two runtime libraries. The folders that use
# them link the targets `libcrypto` and `libdeflate` declared here, which stand
# for the shared libraries, or for their archives (.a) in an executable whose
# ACME_LINKAGE property is "static". One build can so hold both forms of the
# same code, one link apart, for the tests that compare them; CMake orders the
# archives as the targets depend on each other.
#
# ACME_STATIC: acme-migrate itself is linked that way, with -static-pie: a
# release binary with no dynamic dependencies at all, to copy to any Linux
# host of its architecture (kernel 3.2 or later on x86-64, 3.7 or later on
# arm64). Everything is linked in: OpenSSL's libcrypto, libdeflate,
# libstdc++, libgcc and glibc. The binary has no program interpreter, so it
# also starts where no loader and no libc are installed. It relocates itself
# as it starts, so it loads at a random address as the dynamically linked one
# does (glibc's static-pie start files; Debian's gcc, and so the static
# libraries of Debian's packages, compile position-independent code). A
# cross build (CMAKE_TOOLCHAIN_FILE cmake/aarch64-linux-gnu.cmake) links the
# archives of the target's architecture, which Debian installs beside the
# host's (multiarch).
#
# The linker warns that libcrypto's calls to getaddrinfo, gethostbyname and
# dlopen would need the shared libraries of the build host's glibc at run
# time. Those calls serve network addresses and provider or engine modules,
# which the tool never uses: libcrypto starts without its configuration file
# (platform/crypto/library_init.h), so no module is ever loaded, and
# tests/static_binary_test runs a copy in which the three functions stop the
# program, on every sample and in an empty root.
#
# Include this file once OpenSSL and libdeflate are looked up and acme-migrate
# is declared.
option(ACME_STATIC
  "Link everything statically, glibc included: no dynamic dependencies"
  OFF)
if(ACME_STATIC AND ACME_SANITIZE)
  message(FATAL_ERROR "ACME_STATIC and ACME_SANITIZE cannot be combined")
endif()

find_library(ACME_LIBCRYPTO_A NAMES libcrypto.a)
find_library(ACME_LIBDEFLATE_A NAMES libdeflate.a)
if(ACME_LIBCRYPTO_A AND ACME_LIBDEFLATE_A)
  set(ACME_STATIC_LINK_POSSIBLE TRUE)
else()
  set(ACME_STATIC_LINK_POSSIBLE FALSE)
  if(ACME_STATIC)
    message(FATAL_ERROR "ACME_STATIC: libcrypto.a or libdeflate.a not found; "
      "install libssl-dev and libdeflate-dev (of the target's architecture)")
  endif()
endif()

# Evaluated for the executable being linked, whichever folder links the
# library. The threads and dl libraries are what libcrypto.a needs besides
# libc (with glibc 2.34 or later they are part of libc).
set(acme_static_head "$<STREQUAL:$<TARGET_PROPERTY:ACME_LINKAGE>,static>")
add_library(libcrypto INTERFACE)
add_library(libdeflate INTERFACE)
target_link_libraries(libcrypto INTERFACE
  "$<$<NOT:${acme_static_head}>:OpenSSL::Crypto>")
target_link_libraries(libdeflate INTERFACE
  "$<$<NOT:${acme_static_head}>:PkgConfig::LIBDEFLATE>")
if(ACME_STATIC_LINK_POSSIBLE)
  find_package(Threads REQUIRED)
  target_link_libraries(libcrypto INTERFACE
    "$<${acme_static_head}:${ACME_LIBCRYPTO_A};Threads::Threads;${CMAKE_DL_LIBS}>")
  target_link_libraries(libdeflate INTERFACE
    "$<${acme_static_head}:${ACME_LIBDEFLATE_A}>")
endif()

# acme_static_link(TARGET): links the executable TARGET fully statically.
function(acme_static_link target)
  set_target_properties(${target} PROPERTIES ACME_LINKAGE static)
  target_link_options(${target} PRIVATE -static-pie)
endfunction()

# acme_tool_variant(NAME static|dynamic [SOURCE...]): acme-migrate's objects
# and libraries linked again in the given form, with SOURCE... added; built on
# request only.
function(acme_tool_variant name linkage)
  get_target_property(libraries acme-migrate LINK_LIBRARIES)
  add_executable(${name} EXCLUDE_FROM_ALL $<TARGET_OBJECTS:acme-migrate> ${ARGN})
  target_link_libraries(${name} PRIVATE ${libraries})
  if(linkage STREQUAL "static")
    acme_static_link(${name})
  endif()
endfunction()

# The forms that tests/static_binary_test compares, in every build that can
# link statically: acme-migrate as it ships, the other linkage of the same
# code (the reference), and the static link in which dlopen, getaddrinfo and
# gethostbyname stop the program (tests/static_trap.cc). ACME_STATIC_BINARY
# and ACME_REFERENCE_BINARY name the first two.
#
# The form of the other linkage is a file named as the program, in a folder
# named after its linkage (dynamic/acme-migrate, static/acme-migrate), so
# that the build can install that form's package too, of the very binary
# its tests checked (cmake/packaging.cmake). ACME_OTHER_LINKAGE_TOOL names
# its target.
if(ACME_STATIC)
  acme_static_link(acme-migrate)
  acme_tool_variant(acme-migrate-dynamic dynamic)
  set(ACME_STATIC_BINARY acme-migrate)
  set(ACME_REFERENCE_BINARY acme-migrate-dynamic)
  set(ACME_OTHER_LINKAGE_TOOL acme-migrate-dynamic)
  set(acme_other_linkage dynamic)
elseif(ACME_STATIC_LINK_POSSIBLE AND NOT ACME_SANITIZE)
  acme_tool_variant(acme-migrate-static static)
  set(ACME_STATIC_BINARY acme-migrate-static)
  set(ACME_REFERENCE_BINARY acme-migrate)
  set(ACME_OTHER_LINKAGE_TOOL acme-migrate-static)
  set(acme_other_linkage static)
endif()
if(ACME_OTHER_LINKAGE_TOOL)
  set_target_properties(${ACME_OTHER_LINKAGE_TOOL} PROPERTIES
    OUTPUT_NAME acme-migrate
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${acme_other_linkage})
endif()
if(ACME_STATIC_BINARY)
  acme_tool_variant(acme-migrate-trapped static
    ${PROJECT_SOURCE_DIR}/tests/static_trap.cc)
  target_link_options(acme-migrate-trapped PRIVATE
    -Wl,--wrap=dlopen,--wrap=getaddrinfo,--wrap=gethostbyname)
endif()
