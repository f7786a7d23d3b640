# How the tool's executables are linked, and ACME_STATIC.
#
# libcrypto and libdeflate are the two runtime libraries. The folders that use
# them link the targets `libcrypto` and `libdeflate` declared here, which stand
# for the shared libraries, or for their archives (.a) in an executable whose
# ACME_LINKAGE property is "static". One build can so hold both forms of the
# same code, one link apart, for the tests that compare them; CMake orders the
# archives as the targets depend on each other.
#
# ACME_STATIC: the programs themselves (acme-migrate, acme-migrate-check) are
# linked that way, with -static-pie: release binaries with no dynamic
# dependencies at all, to copy to any Linux host of their architecture
# (kernel 3.2 or later on x86-64, 3.7 or later on arm64). Everything is
# linked in: OpenSSL's libcrypto, libdeflate, libstdc++, libgcc and glibc. A
# binary has no program interpreter, so it also starts where no loader and
# no libc are installed. It relocates itself as it starts, so it loads at a
# random address as the dynamically linked one does (glibc's static-pie start files; Debian's gcc, and so the static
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
# Include this file once OpenSSL and libdeflate are looked up and the
# programs of ACME_PROGRAMS are declared.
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

# acme_program_variant(NAME PROGRAM static|dynamic [SOURCE...]): the objects
# and libraries of PROGRAM, one of ACME_PROGRAMS, linked again in the given
# form, with SOURCE... added; built on request only.
function(acme_program_variant name program linkage)
  get_target_property(libraries ${program} LINK_LIBRARIES)
  add_executable(${name} EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${program}> ${ARGN})
  target_link_libraries(${name} PRIVATE ${libraries})
  if(linkage STREQUAL "static")
    acme_static_link(${name})
  endif()
endfunction()

# The forms that tests/static_binary_test compares, in every build that can
# link statically, each of every program of ACME_PROGRAMS: the program as it
# ships, the other linkage of the same code (the reference), and the static
# link in which dlopen, getaddrinfo and gethostbyname stop the program
# (tests/static_trap.cc).
#
# Each form other than the shipped one is a folder of the build that holds
# every program under its own name: dynamic/ or static/ (the other
# linkage), and trapped/. So the build can install the other linkage's
# package too, of the very binaries its tests checked (cmake/packaging.cmake),
# and the tests find each program of a form beside acme-migrate.
#
# For acme-migrate: ACME_STATIC_BINARY and ACME_REFERENCE_BINARY name the
# targets of its static form and of its reference. ACME_STATIC_PROGRAMS,
# ACME_REFERENCE_PROGRAMS, ACME_TRAPPED_PROGRAMS list the targets of each
# form, and ACME_OTHER_LINKAGE_PROGRAMS those of the other linkage, in the
# order of ACME_PROGRAMS.
if(ACME_STATIC)
  set(acme_other_linkage dynamic)
elseif(ACME_STATIC_LINK_POSSIBLE AND NOT ACME_SANITIZE)
  set(acme_other_linkage static)
else()
  set(acme_other_linkage "")
endif()
set(ACME_STATIC_PROGRAMS)
set(ACME_REFERENCE_PROGRAMS)
set(ACME_TRAPPED_PROGRAMS)
set(ACME_OTHER_LINKAGE_PROGRAMS)
if(acme_other_linkage)
  foreach(program IN LISTS ACME_PROGRAMS)
    set(other ${program}-${acme_other_linkage})
    if(ACME_STATIC)
      acme_static_link(${program})
    endif()
    acme_program_variant(${other} ${program} ${acme_other_linkage})
    acme_program_variant(${program}-trapped ${program} static
      ${PROJECT_SOURCE_DIR}/tests/static_trap.cc)
    target_link_options(${program}-trapped PRIVATE
      -Wl,--wrap=dlopen,--wrap=getaddrinfo,--wrap=gethostbyname)
    set_target_properties(${other} PROPERTIES OUTPUT_NAME ${program}
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${acme_other_linkage})
    set_target_properties(${program}-trapped PROPERTIES OUTPUT_NAME ${program}
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/trapped)
    list(APPEND ACME_OTHER_LINKAGE_PROGRAMS ${other})
    list(APPEND ACME_TRAPPED_PROGRAMS ${program}-trapped)
    if(ACME_STATIC)
      list(APPEND ACME_STATIC_PROGRAMS ${program})
      list(APPEND ACME_REFERENCE_PROGRAMS ${other})
    else()
      list(APPEND ACME_STATIC_PROGRAMS ${other})
      list(APPEND ACME_REFERENCE_PROGRAMS ${program})
    endif()
  endforeach()
  list(GET ACME_STATIC_PROGRAMS 0 ACME_STATIC_BINARY)
  list(GET ACME_REFERENCE_PROGRAMS 0 ACME_REFERENCE_BINARY)
  # Every form at once, for the checks that scripts/test runs on them.
  add_custom_target(program-forms)
  add_dependencies(program-forms ${ACME_STATIC_PROGRAMS}
    ${ACME_REFERENCE_PROGRAMS} ${ACME_TRAPPED_PROGRAMS})
endif()
