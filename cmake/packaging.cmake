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
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 acme-migrate reads one v1 backup archive (tar or zip) of a clustered edge
 proxy and writes, in the working directory, a v2 backup archive holding
 every ACME account and certificate filed per certificate resolver, and a
 partial v2 static configuration (YAML or TOML) declaring those resolvers.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
# Runtime dependencies, as dpkg-shlibdeps finds them for a Debian 12 build.
# The static variant needs glibc only.
if(ACME_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  set(CPACK_DEBIAN_FILE_NAME
    "acme-migrate-static_${PROJECT_VERSION}_amd64.deb")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libdeflate0 (>= 1.0), libgcc-s1 (>= 3.0), libssl3 (>= 3.0.0), libstdc++6 (>= 12)")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
include(CPack)
