# Installation (cmake --install) and the Debian package (cpack -G DEB, or
# scripts/package). The binary's install rule is in migrate.cmake; this adds
# the manual page and the README, and describes the package.

# Debian installs manual pages compressed; -n keeps the build reproducible.
set(ACME_MANPAGE ${PROJECT_SOURCE_DIR}/docs/acme-migrate.1)
set(ACME_MANPAGE_GZ ${PROJECT_BINARY_DIR}/acme-migrate.1.gz)
find_program(ACME_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${ACME_MANPAGE_GZ}
  COMMAND ${ACME_GZIP} -9n -c ${ACME_MANPAGE} > ${ACME_MANPAGE_GZ}
  DEPENDS ${ACME_MANPAGE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ACME_MANPAGE_GZ})
install(FILES ${ACME_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME acme-migrate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "acme-migrate maintainers <acme-migrate@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "migrate the ACME data of an edge proxy backup from v1 to v2")
# The extended description only: CPack puts the summary line in front.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  " acme-migrate reads one v1 backup archive (tar or zip) of a clustered edge
 proxy and writes, in the working directory, a v2 backup archive that holds
 every ACME account and certificate, filed per certificate resolver, and a
 partial v2 static configuration (YAML or TOML) that declares those
 resolvers. It never modifies the input, and replaces an output file only
 once its new content is written whole.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# Runtime dependencies, as dpkg-shlibdeps finds them for a Debian 12 build.
# The static variant has none at all: it runs on any x86-64 Linux kernel 3.2
# or later. It also comes as a plain tarball of the same files (bin/, share/),
# for hosts without dpkg.
if(ACME_STATIC)
  unset(CPACK_DEBIAN_PACKAGE_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_FILE_NAME
    "acme-migrate-static_${PROJECT_VERSION}_amd64.deb")
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME "acme-migrate-${PROJECT_VERSION}-linux-x86_64")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generators.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libdeflate0 (>= 1.0), libgcc-s1 (>= 3.0), libssl3 (>= 3.0.0), libstdc++6 (>= 12)")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
include(CPack)
