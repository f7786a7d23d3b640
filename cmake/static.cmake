# ACME_STATIC: a release binary that can be copied to any amd64 Debian-like
# host. OpenSSL's libcrypto, libdeflate, libstdc++ and libgcc are linked in
# statically; glibc stays a shared library. Linking glibc statically would make
# libcrypto's getaddrinfo, getpwnam and dlopen calls load the host's own glibc
# modules at run time anyway (the linker warns about each), and those modules
# must then match the glibc the binary was built with; a dynamic glibc works on
# every host with glibc 2.34 or later (Debian 12 has 2.36).
#
# Include this file before OpenSSL and libdeflate are looked up: it makes the
# lookups find the archives (.a) instead of the shared libraries.
option(ACME_STATIC
  "Link OpenSSL, libdeflate, libstdc++ and libgcc statically (glibc stays shared)"
  OFF)

if(ACME_STATIC)
  if(ACME_SANITIZE)
    message(FATAL_ERROR "ACME_STATIC and ACME_SANITIZE cannot be combined")
  endif()
  # FindOpenSSL picks libcrypto.a and adds the threads and dl libraries it needs.
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  # pkg_check_modules resolves -ldeflate through find_library: archives only.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-libstdc++ -static-libgcc")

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
