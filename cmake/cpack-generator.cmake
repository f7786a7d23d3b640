# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE in
# cmake/cpack.cmake), after the build's CPackConfig.cmake and what -D sets.
#
# The tarball (TGZ) is acme-migrate-static's alone and holds its files
# alone, not what the .deb adds (the -deb component), under one folder named
# as the tarball. The .deb has no such folder: its files are at their
# places under /usr.
# The source tarball (CPackSourceConfig.cmake, which installs directories
# rather than components) keeps its own name, PROJECT-VERSION-Source.
if(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_INSTALLED_DIRECTORIES)
  list(FILTER CPACK_COMPONENTS_ALL INCLUDE REGEX "^acme-migrate-static$")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The folder takes this name.
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_ARCHIVE_ACME-MIGRATE-STATIC_FILE_NAME})
endif()
