# The tests of the Windows build run under Wine, in a Wine prefix of their
# own under the build directory, which the first test creates.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "The tests of the Windows build run under Wine: install wine64, or set MOTORE_TESTS=OFF")
endif()

set(MOTORE_WINE_AMBIENTE "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "WINEDEBUG=-all")

get_filename_component(MOTORE_WINE_CARTELLA ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
find_program(MOTORE_WINESERVER NAMES wineserver64 wineserver HINTS ${MOTORE_WINE_CARTELLA} NO_CMAKE_FIND_ROOT_PATH)
if(NOT MOTORE_WINESERVER)
  message(FATAL_ERROR "Wine's server (wineserver) is missing")
endif()

add_test(NAME wine_prefisso
  COMMAND ${CMAKE_COMMAND} -D WINE=${CMAKE_CROSSCOMPILING_EMULATOR} -D WINESERVER=${MOTORE_WINESERVER}
    -P ${CMAKE_SOURCE_DIR}/cmake/prepara_wine.cmake)
set_tests_properties(wine_prefisso PROPERTIES
  ENVIRONMENT "${MOTORE_WINE_AMBIENTE}" FIXTURES_SETUP wine TIMEOUT 600)

# After the last test the prefix's server and background processes are ended
# at once, instead of lingering for their minute.
add_test(NAME wine_chiusura COMMAND ${MOTORE_WINESERVER} -k)
set_tests_properties(wine_chiusura PROPERTIES ENVIRONMENT "${MOTORE_WINE_AMBIENTE}" FIXTURES_CLEANUP wine)

# Runs `test` in the tests' Wine prefix, once it exists.
function(motore_sotto_emulatore test)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${MOTORE_WINE_AMBIENTE}" FIXTURES_REQUIRED wine)
endfunction()

# The whole-program cases are the native harness's, started with the Windows
# executable as the program and Wine as its launcher: one test for each
# harness executable named. The harness is built in the native test build,
# which is configured first if it is not yet.
set(MOTORE_BUILD_NATIVO ${CMAKE_SOURCE_DIR}/build/test CACHE PATH "The native test build, whose whole-program harness starts the Windows executable")

function(motore_programma_sotto_wine)
  add_test(NAME programma_nativo
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_SOURCE_DIR} -D BUILD_DIR=${MOTORE_BUILD_NATIVO}
      "-D BERSAGLI=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/prepara_programma_nativo.cmake)
  set_tests_properties(programma_nativo PROPERTIES FIXTURES_SETUP programma_nativo TIMEOUT 1200)

  foreach(prova IN LISTS ARGN)
    add_test(NAME ${prova}_sotto_wine COMMAND ${MOTORE_BUILD_NATIVO}/tests/${prova})
    set_tests_properties(${prova}_sotto_wine PROPERTIES
      ENVIRONMENT "${MOTORE_WINE_AMBIENTE};MOTORE_PROGRAMMA=$<TARGET_FILE:motore_ricerca>;MOTORE_LANCIATORE=${CMAKE_CROSSCOMPILING_EMULATOR}"
      FIXTURES_REQUIRED "wine;programma_nativo")
  endforeach()
endfunction()
