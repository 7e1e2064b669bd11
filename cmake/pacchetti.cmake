# What `cmake --install` puts where, and the packages `cpack` makes of it.
#
# Linux (and any POSIX system): the GNU layout a distribution expects, the
# program in bin/, its man page, and the README, the licence and the sample
# pages under share/doc/motore_ricerca/.
#
# Windows: one folder that runs where it lands. The program reads its files
# from the working directory, which for a double click is the program's own
# folder, so the sample pages stand beside motore_ricerca.exe; the texts are
# there as Windows text files (CR LF).
include(GNUInstallDirs)

if(WIN32)
  set(MOTORE_TESTI_WINDOWS ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt)
  add_custom_command(
    OUTPUT ${MOTORE_TESTI_WINDOWS}
    COMMAND ${CMAKE_COMMAND} -D DA=${PROJECT_SOURCE_DIR}/README.md -D A=${CMAKE_BINARY_DIR}/README.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    COMMAND ${CMAKE_COMMAND} -D DA=${PROJECT_SOURCE_DIR}/LICENSE -D A=${CMAKE_BINARY_DIR}/LICENSE.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    COMMENT "README.txt and LICENSE.txt with CR LF line ends"
    VERBATIM)
  add_custom_target(testi_windows ALL DEPENDS ${MOTORE_TESTI_WINDOWS})

  install(TARGETS motore_ricerca RUNTIME DESTINATION .)
  install(FILES ${MOTORE_ESEMPIO} ${MOTORE_TESTI_WINDOWS} DESTINATION .)
else()
  install(TARGETS motore_ricerca RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/motore_ricerca.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${MOTORE_ESEMPIO} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# --- cpack --------------------------------------------------------------------
# Windows: cpack -G ZIP gives motore_ricerca-<version>-win64.zip.
# Linux: cpack -G TGZ and cpack -G DEB.
set(CPACK_PACKAGE_VENDOR "the motore_ricerca authors")
set(CPACK_PACKAGE_CONTACT "the motore_ricerca authors <motore_ricerca@example.invalid>"
  CACHE STRING "Who answers for the packages (the Debian package's Maintainer)")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
motore_ricerca indexes the plain-text pages named in a page list (elenco.txt),
leaving out the stop words of a dictionary (dizionario.txt), asks for one word
and prints every page that holds it, newest page first. Its texts are in
Italian, and the pages are Windows-1252 text. Sample pages are included.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()

# A Debian package name holds no underscore.
set(CPACK_DEBIAN_PACKAGE_NAME motore-ricerca)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A source package, should anyone make one, holds the repository's files
# only: no build tree, no scratch file left by a run.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/sample/sito\\\\.txt$")

include(CPack)
