# What `cmake --install` puts where, and the packages `cpack` makes of it.
#
# Linux (and any POSIX system): the layout a distribution expects, one for
# `cmake --install`, the TGZ and the DEB alike. The program in bin/; its man
# pages, English and Italian, gzipped; under share/doc/motore-ricerca/ (the
# Debian package's name) the user README, the licence as a machine-readable
# Debian `copyright` file, the changelog in Debian's format, gzipped, and the
# sample pages in examples/.
#
# Windows: one folder that runs where it lands. The program reads its files
# from the working directory, which for a double click is the program's own
# folder, so the sample pages stand beside motore_ricerca.exe; the texts are
# there as Windows text files (CR LF), the README a Windows user's own
# (doc/LEGGIMI-windows.md), with no build and no Debian packages in it.
include(GNUInstallDirs)

# A Debian package name holds no underscore; the docs go under the package's
# name unless the build names another folder.
set(MOTORE_PACCHETTO_DEBIAN motore-ricerca)
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${MOTORE_PACCHETTO_DEBIAN})
endif()

# Who answers for the packages: the Debian package's Maintainer and the
# signature of its changelog. Whoever distributes a package sets it to
# themselves.
set(MOTORE_MANUTENTORE_PREDEFINITO "motore_ricerca maintainers <maintainers@users.noreply.c-seed-1d60ef9e.example>")
if(CPACK_PACKAGE_CONTACT STREQUAL "the motore_ricerca authors <motore_ricerca@example.invalid>")
  # The former default, which was no address at all.
  unset(CPACK_PACKAGE_CONTACT CACHE)
endif()
set(CPACK_PACKAGE_CONTACT "${MOTORE_MANUTENTORE_PREDEFINITO}"
  CACHE STRING "Who answers for the packages, as Name <address>: the Debian package's Maintainer and its changelog's signature")
if(NOT CPACK_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "CPACK_PACKAGE_CONTACT is '${CPACK_PACKAGE_CONTACT}': expected Name <address>")
endif()

if(WIN32)
  set(MOTORE_TESTI_WINDOWS ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt)
  add_custom_command(
    OUTPUT ${MOTORE_TESTI_WINDOWS}
    COMMAND ${CMAKE_COMMAND} -D DA=${PROJECT_SOURCE_DIR}/doc/LEGGIMI-windows.md -D A=${CMAKE_BINARY_DIR}/README.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    COMMAND ${CMAKE_COMMAND} -D DA=${PROJECT_SOURCE_DIR}/LICENSE -D A=${CMAKE_BINARY_DIR}/LICENSE.txt
      -P ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/LEGGIMI-windows.md ${PROJECT_SOURCE_DIR}/LICENSE
      ${PROJECT_SOURCE_DIR}/cmake/testo_windows.cmake
    COMMENT "README.txt and LICENSE.txt with CR LF line ends"
    VERBATIM)
  add_custom_target(testi_windows ALL DEPENDS ${MOTORE_TESTI_WINDOWS})

  install(TARGETS motore_ricerca RUNTIME DESTINATION .)
  install(FILES ${MOTORE_ESEMPIO} ${MOTORE_TESTI_WINDOWS} DESTINATION .)
else()
  # Man pages and the changelog are gzipped as Debian wants them: at the
  # highest level, with no file name or time stamp in the header (-9n), so
  # that the same sources give the same bytes.
  find_program(MOTORE_GZIP gzip REQUIRED)
  set(MOTORE_DOC_GENERATI ${CMAKE_BINARY_DIR}/doc_installati)

  # name in doc/ -> man page installed under the man folder given
  set(MOTORE_MAN_GZ)
  foreach(coppia IN ITEMS "motore_ricerca.1:man1" "motore_ricerca.it.1:it/man1")
    string(REPLACE ":" ";" coppia "${coppia}")
    list(GET coppia 0 sorgente)
    list(GET coppia 1 cartella)
    set(copia ${MOTORE_DOC_GENERATI}/${cartella}/motore_ricerca.1)
    add_custom_command(
      OUTPUT ${copia}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/${sorgente} ${copia}
      COMMAND ${MOTORE_GZIP} -9nf ${copia}
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${sorgente}
      COMMENT "Man page ${sorgente}, gzipped"
      VERBATIM)
    list(APPEND MOTORE_MAN_GZ ${copia}.gz)
    install(FILES ${copia}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${cartella})
  endforeach()

  # The changelog in Debian's format, made from CHANGELOG.md.
  set(MOTORE_CHANGELOG ${MOTORE_DOC_GENERATI}/changelog)
  add_custom_command(
    OUTPUT ${MOTORE_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -D DA=${PROJECT_SOURCE_DIR}/CHANGELOG.md -D A=${MOTORE_CHANGELOG}
      -D PACCHETTO=${MOTORE_PACCHETTO_DEBIAN} -D "MANUTENTORE=${CPACK_PACKAGE_CONTACT}" -D VERSIONE=${PROJECT_VERSION}
      -P ${PROJECT_SOURCE_DIR}/cmake/changelog_debian.cmake
    COMMAND ${MOTORE_GZIP} -9nf ${MOTORE_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/changelog_debian.cmake
    COMMENT "Debian changelog from CHANGELOG.md, gzipped"
    VERBATIM)
  add_custom_target(documenti ALL DEPENDS ${MOTORE_MAN_GZ} ${MOTORE_CHANGELOG}.gz)

  # The licence in Debian's machine-readable copyright format: the copyright
  # line and the licence's text, from LICENSE.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE MOTORE_RIGA_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" MOTORE_DETENTORI "${MOTORE_RIGA_COPYRIGHT}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE MOTORE_LICENZA)
  # The text after the copyright line, each line indented by one blank and
  # an empty line written as " .".
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n+" "" MOTORE_LICENZA "${MOTORE_LICENZA}")
  string(STRIP "${MOTORE_LICENZA}" MOTORE_LICENZA)
  string(REPLACE "\n" "\n " MOTORE_LICENZA " ${MOTORE_LICENZA}")
  string(REGEX REPLACE "\n \n" "\n .\n" MOTORE_LICENZA "${MOTORE_LICENZA}")
  string(REGEX REPLACE "\n \n" "\n .\n" MOTORE_LICENZA "${MOTORE_LICENZA}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${MOTORE_DOC_GENERATI}/copyright @ONLY)

  install(TARGETS motore_ricerca RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack, `cmake --install --strip`) also drops the
  # compilers' notes, as Debian's own stripping does.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        set(programma \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:motore_ricerca>\")
        if(NOT IS_ABSOLUTE \"\${programma}\")
          set(programma \"\${CMAKE_INSTALL_PREFIX}/\${programma}\")
        endif()
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${programma}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
  install(FILES README.md ${MOTORE_DOC_GENERATI}/copyright ${MOTORE_CHANGELOG}.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${MOTORE_ESEMPIO} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# --- cpack --------------------------------------------------------------------
# Windows: cpack -G ZIP gives motore_ricerca-<version>-win64.zip.
# Linux: cpack -G TGZ and cpack -G DEB.
set(CPACK_PACKAGE_VENDOR "the motore_ricerca authors")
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

set(CPACK_DEBIAN_PACKAGE_NAME ${MOTORE_PACCHETTO_DEBIAN})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The .deb alone carries lintian's overrides (cmake/debian/lintian-overrides
# says why); a per-generator file adds them to its staging tree.
set(CPACK_MOTORE_OVERRIDES_LINTIAN ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generatori.cmake)

# A source package, should anyone make one, holds the repository's files
# only: no build tree, no scratch file left by a run.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/sample/sito\\\\.txt$")

include(CPack)
