# Installation (cmake --install), and with it the contents of the Debian
# packages and of the static tarballs: CPack fills each of them with what
# these rules install (cmake/cpack.cmake), so the layout is stated here
# alone.
#
# A package is the install component of its name, which installs under the
# prefix:
#   bin/PROGRAM                           each program of ACME_PROGRAMS
#   share/man/man1/PROGRAM.1.gz           its manual page, docs/PROGRAM.1
#   share/doc/PACKAGE/README.md           the README
#   share/doc/PACKAGE/copyright           packaging/copyright
#   share/doc/PACKAGE/changelog.gz        packaging/changelog
# and, in the Debian package alone, the component PACKAGE-deb:
#   share/lintian/overrides/PACKAGE       packaging/PACKAGE.lintian-overrides
# acme-migrate is the package of the programs linked against the system's
# libcrypto and libdeflate, acme-migrate-static that of the fully static
# programs (ACME_STATIC). A plain `cmake --install BUILD` installs the
# package of the build's own programs. A build that also links the other
# form of the same code (cmake/static.cmake) declares that form's package
# too, installed only when asked for: `cmake --install BUILD --component
# acme-migrate-static`. The PACKAGE-deb components are installed only when
# asked for, as CPack does for the .deb (cmake/cpack.cmake); the tarball
# leaves them out.
#
# For scripts, which ask the build rather than read this file: the
# project's version in package-version, the packages the build can install
# in package-names (its own first), and the programs each holds in
# package-programs, one a line.
#
# Include this file once cmake/static.cmake has declared the forms of the
# programs.

find_program(ACME_GZIP gzip REQUIRED)

# acme_install_gzipped(SOURCE DESTINATION NAME [COMPONENT ...]): installs
# SOURCE compressed, as Debian installs manual pages and changelogs, as
# DESTINATION/NAME. It is compressed at install time, so an install needs
# no build target but the programs; -n leaves the name and time out of the
# gzip header, so every install gives the same bytes.
function(acme_install_gzipped source destination name)
  set(compressed ${PROJECT_BINARY_DIR}/gzipped/${name})
  install(CODE "
    file(MAKE_DIRECTORY \"${PROJECT_BINARY_DIR}/gzipped\")
    execute_process(COMMAND \"${ACME_GZIP}\" -9n -c \"${source}\"
      OUTPUT_FILE \"${compressed}\" COMMAND_ERROR_IS_FATAL ANY)"
    ${ARGN})
  install(FILES ${compressed} DESTINATION ${destination} ${ARGN})
endfunction()

# The changelog's latest entry names the version a package is made of, and
# each manual page the version it describes; an install from a build of
# another version stops, rather than ship documents of an older release.
set(acme_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${acme_changelog})
file(STRINGS ${acme_changelog} acme_changelog_top LIMIT_COUNT 1)
if(NOT acme_changelog_top MATCHES "^${PROJECT_NAME} \\(([^)]*)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not "
    "\"${PROJECT_NAME} (VERSION) ...\": ${acme_changelog_top}")
endif()
set(ACME_CHANGELOG_VERSION ${CMAKE_MATCH_1})

# The version a program's manual page names in its .TH line.
function(acme_manual_version program out)
  set(page ${PROJECT_SOURCE_DIR}/docs/${program}.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(STRINGS ${page} title REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT title MATCHES "\"${PROJECT_NAME} ([^\"]*)\"")
    message(FATAL_ERROR "docs/${program}.1: the .TH line does not name "
      "\"${PROJECT_NAME} VERSION\": ${title}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# acme_stale_documents(OUT): each document that names a version other than
# the project's, as "FILE (VERSION)".
function(acme_stale_documents out)
  set(stale)
  foreach(program IN LISTS ACME_PROGRAMS)
    acme_manual_version(${program} version)
    if(NOT version STREQUAL PROJECT_VERSION)
      list(APPEND stale "docs/${program}.1 (${version})")
    endif()
  endforeach()
  if(NOT ACME_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
    list(APPEND stale "packaging/changelog (${ACME_CHANGELOG_VERSION})")
  endif()
  set(${out} ${stale} PARENT_SCOPE)
endfunction()
acme_stale_documents(ACME_STALE_DOCUMENTS)

# acme_package(PACKAGE PROGRAMS TARGET... [EXCLUDE_FROM_ALL]): the install
# rules of PACKAGE, each TARGET being the program of ACME_PROGRAMS at the
# same place (a target whose file has the program's name).
function(acme_package package)
  cmake_parse_arguments(arg "EXCLUDE_FROM_ALL" "" "PROGRAMS" ${ARGN})
  set(component COMPONENT ${package})
  if(arg_EXCLUDE_FROM_ALL)
    list(APPEND component EXCLUDE_FROM_ALL)
  endif()
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})

  # First, so that nothing is installed when a document is stale.
  if(ACME_STALE_DOCUMENTS)
    list(JOIN ACME_STALE_DOCUMENTS ", " stale)
    install(CODE "message(FATAL_ERROR \"the project is version \
${PROJECT_VERSION}, but these name another: ${stale}\")" ${component})
  endif()

  install(TARGETS ${arg_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ${component})
  foreach(program IN LISTS ACME_PROGRAMS)
    acme_install_gzipped(${PROJECT_SOURCE_DIR}/docs/${program}.1
      ${CMAKE_INSTALL_MANDIR}/man1 ${program}.1.gz ${component})
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${docdir} ${component})
  acme_install_gzipped(${acme_changelog} ${docdir} changelog.gz ${component})

  # What lintian is to pass over in the package, and why.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/${package}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    RENAME ${package} COMPONENT ${package}-deb EXCLUDE_FROM_ALL)
endfunction()

if(ACME_STATIC)
  set(acme_packages acme-migrate-static acme-migrate)
else()
  set(acme_packages acme-migrate acme-migrate-static)
endif()
list(GET acme_packages 0 acme_own_package)
acme_package(${acme_own_package} PROGRAMS ${ACME_PROGRAMS})
if(ACME_OTHER_LINKAGE_PROGRAMS)
  list(GET acme_packages 1 acme_other_package)
  acme_package(${acme_other_package} PROGRAMS ${ACME_OTHER_LINKAGE_PROGRAMS}
    EXCLUDE_FROM_ALL)
else()
  list(REMOVE_AT acme_packages 1)
endif()

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-version
  CONTENT "${PROJECT_VERSION}\n")
list(JOIN acme_packages "\n" acme_package_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-names
  CONTENT "${acme_package_lines}\n")
list(JOIN ACME_PROGRAMS "\n" acme_program_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-programs
  CONTENT "${acme_program_lines}\n")
