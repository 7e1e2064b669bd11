# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): what one
# package holds and the others do not.

# The Debian package carries lintian's overrides for itself, where lintian
# looks for them; no other layout has a use for them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/overrides_lintian.cmake)
endif()
