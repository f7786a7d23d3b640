# Hardening: Debian's flags, as dpkg-buildflags gives them on Debian 12 with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all, less its "-g -O2" (the build type
# chooses the optimisation: -O3 in Release):
#
#   -D_FORTIFY_SOURCE=2     glibc checks the copies and formats whose buffer
#                           sizes the compiler knows
#   -fstack-protector-strong  a canary in every function with a local array
#                           or a local whose address is taken
#   -Wformat -Werror=format-security  no printf-like call whose format is not
#                           a literal and takes no arguments
#   -Wl,-z,relro -Wl,-z,now  every relocation done at start, then read-only
#   PIE                     Debian's gcc builds position-independent
#                           executables by default; the fully static binary
#                           is linked -static-pie (cmake/static.cmake)
#
# Stated here rather than asked of dpkg-buildflags at configure time: one
# commit then builds the same binary on every host, with or without
# dpkg-dev, whatever a later dpkg adds. The sanitizer and fuzz builds go
# without: their runtimes check more, and differently.
#
# Include this file before the folders, whose targets take the flags.
option(ACME_HARDEN "Build with Debian's hardening flags" ON)
if(ACME_SANITIZE OR ACME_FUZZ)
  set(ACME_HARDEN OFF)
endif()

if(ACME_HARDEN)
  add_compile_options(-fstack-protector-strong -Wformat
                      -Werror=format-security)
  # Fortification works on optimised code only, and glibc warns about every
  # file compiled without: Debug, and the test code, which cmake/tests.cmake
  # compiles with -O0.
  set(acme_optimised "$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<IN_LIST:-O0,\
$<TARGET_PROPERTY:COMPILE_OPTIONS>>>>")
  add_compile_definitions("$<${acme_optimised}:_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
