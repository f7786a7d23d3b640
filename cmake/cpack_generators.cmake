# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE). The tarball
# holds bin/ and share/ at its top, to unpack under any prefix; the Debian
# package installs under /usr.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
endif()
