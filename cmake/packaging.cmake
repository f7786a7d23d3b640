# Installation (cmake --install): the binary's install rule is in
# migrate.cmake; this adds the manual page and the README. scripts/package
# puts the same files into the Debian packages and the static tarball.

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
