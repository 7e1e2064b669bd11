# Run by cpack while it stages the Debian package (CPACK_INSTALL_SCRIPTS):
# file(INSTALL) writes under the staging tree (DESTDIR), at the package's
# own prefix.
file(INSTALL ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
  DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides
  RENAME motore-ricerca
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
