# The release files, made by CPack of what cmake/packaging.cmake installs:
# the Debian package of each package the build installs (DEB), and for
# acme-migrate-static the tarball of the same files for hosts without dpkg
# (TGZ):
#   acme-migrate_VERSION_ARCH.deb
#   acme-migrate-static_VERSION_ARCH.deb
#   acme-migrate-VERSION-linux-MACHINE.tar.gz
# where ARCH is amd64 or arm64, Debian's name of the target's architecture,
# and MACHINE x86_64 or arm64.
#
# scripts/package is how a release makes them: one package at a time, of a
# build that is built already, every time in them SOURCE_DATE_EPOCH (CPack
# dates every member from it when it is set), the programs' linkage
# checked, and their checksums listed. `cpack` in a build folder makes
# every package and tarball of the build there, and `cpack -G DEB` the
# packages alone; dated now, unless SOURCE_DATE_EPOCH is set.
#
# A package is the group of two components: PACKAGE, its files, and
# PACKAGE-deb, what the .deb alone adds (cmake/packaging.cmake). The tarball
# holds PACKAGE alone, under one folder named as the tarball
# (cmake/cpack-generator.cmake, which CPack reads for each generator).
# CPack counts Installed-Size in its own way; cmake/deb-installed-size.cmake
# gives each .deb dpkg's count once CPack has made it.
#
# Include this file once cmake/packaging.cmake has declared the packages.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# The folders as dpkg-deb takes them, whatever the umask of the one who
# packages.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-generator.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-installed-size.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
# A cross build leaves out the dynamic package: dpkg-shlibdeps finds only
# the libraries installed as packages of the target's architecture, and the
# cross compiler's libstdc++ is not one. The release's dynamic package is
# the x86-64 one alone.
set(CPACK_COMPONENTS_ALL)
foreach(package IN LISTS acme_packages)
  string(TOUPPER ${package} upper)
  if(NOT (CMAKE_CROSSCOMPILING AND package STREQUAL "acme-migrate"))
    list(APPEND CPACK_COMPONENTS_ALL ${package} ${package}-deb)
  endif()
  set(CPACK_COMPONENT_${upper}_GROUP ${package})
  set(CPACK_COMPONENT_${upper}-DEB_GROUP ${package})
endforeach()
set(CPACK_GENERATOR DEB)
if(acme-migrate-static IN_LIST acme_packages)
  list(APPEND CPACK_GENERATOR TGZ)
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(acme_machine x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(acme_machine arm64)
else()
  # CPack asks dpkg for the architecture.
  set(acme_machine ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_ARCHIVE_ACME-MIGRATE-STATIC_FILE_NAME
  ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${acme_machine})

# The control fields. The Description is given as its paragraphs; CPack
# indents each line and marks each empty one with " .".
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
  "acme-migrate maintainers <acme-migrate@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-deb's own compression.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(acme_description "\
acme-migrate reads one v1 backup archive (tar or zip) of a clustered edge
proxy and writes, in the working directory, a v2 backup archive that holds
every ACME account and certificate, filed per certificate resolver, and a
partial v2 static configuration (YAML or TOML) that declares those
resolvers. It never modifies the input, and replaces an output file only
once its new content is written whole.

acme-migrate-check lists every entry of such an archive that would stop the
migration, each with the message acme-migrate would stop with, and writes
nothing.
")

set(CPACK_DEBIAN_ACME-MIGRATE_PACKAGE_NAME acme-migrate)
set(CPACK_DEBIAN_ACME-MIGRATE_DESCRIPTION "\
migrate the ACME data of an edge proxy backup from v1 to v2
${acme_description}
This build uses the system's libcrypto (OpenSSL 3) and libdeflate.")
# The shared libraries the programs need, and the versions of their
# packages that provide every symbol they use.
set(CPACK_DEBIAN_ACME-MIGRATE_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ACME-MIGRATE_PACKAGE_CONFLICTS acme-migrate-static)
set(CPACK_DEBIAN_ACME-MIGRATE_PACKAGE_REPLACES acme-migrate-static)

set(CPACK_DEBIAN_ACME-MIGRATE-STATIC_PACKAGE_NAME acme-migrate-static)
set(CPACK_DEBIAN_ACME-MIGRATE-STATIC_DESCRIPTION "\
migrate the ACME data of an edge proxy backup from v1 to v2, static build
${acme_description}
This is the fully static build: it needs no other package.")
set(CPACK_DEBIAN_ACME-MIGRATE-STATIC_PACKAGE_PROVIDES
  "acme-migrate (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_ACME-MIGRATE-STATIC_PACKAGE_CONFLICTS acme-migrate)
set(CPACK_DEBIAN_ACME-MIGRATE-STATIC_PACKAGE_REPLACES acme-migrate)

# The source tarball (cpack --config CPackSourceConfig.cmake, the
# package_source target) is what git tracks, never the repository's own
# metadata or what .gitignore leaves out: build folders, whose test runs
# leave sample keys behind, and made packages.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/"
  "\\\\.swp$" "/CMakeUserPresets\\\\.json$")

include(CPack)
