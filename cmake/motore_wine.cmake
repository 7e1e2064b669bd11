# The tests of the Windows build run under Wine, in a Wine prefix of their
# own under the build directory, which the first test creates. Sets
# MOTORE_WINE_PRONTO when Wine is there to run them.
set(MOTORE_WINE_PRONTO FALSE)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Tests left out: the Windows build's tests run under Wine (Debian: wine64), not found")
  return()
endif()

get_filename_component(MOTORE_WINE_CARTELLA ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
find_program(MOTORE_WINESERVER NAMES wineserver64 wineserver HINTS ${MOTORE_WINE_CARTELLA} NO_CMAKE_FIND_ROOT_PATH)
if(NOT MOTORE_WINESERVER)
  message(STATUS "Tests left out: Wine's server (wineserver) not found")
  return()
endif()
set(MOTORE_WINE_PRONTO TRUE)

set(MOTORE_WINE_AMBIENTE "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "WINEDEBUG=-all")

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
# harness executable named. The harness is a native build of this project
# inside this build's own directory, made by the first of these tests with
# the compiler chosen here.
find_program(MOTORE_CXX_NATIVO NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
  DOC "The native C++ compiler that builds the whole-program harness of the Windows build's tests")
set(MOTORE_BUILD_NATIVO ${CMAKE_BINARY_DIR}/nativo)

function(motore_programma_sotto_wine)
  if(NOT MOTORE_CXX_NATIVO)
    message(STATUS "Whole-program tests left out: no native C++ compiler (set MOTORE_CXX_NATIVO)")
    return()
  endif()
  add_test(NAME programma_nativo
    COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${CMAKE_SOURCE_DIR} -D BUILD_DIR=${MOTORE_BUILD_NATIVO}
      -D COMPILATORE=${MOTORE_CXX_NATIVO} "-D GENERATORE=${CMAKE_GENERATOR}" -D MAKE=${CMAKE_MAKE_PROGRAM}
      -D ERRORI=${CMAKE_COMPILE_WARNING_AS_ERROR}
      "-D BERSAGLI=${ARGN}" -P ${CMAKE_SOURCE_DIR}/cmake/prepara_programma_nativo.cmake)
  set_tests_properties(programma_nativo PROPERTIES FIXTURES_SETUP programma_nativo TIMEOUT 1200)

  foreach(prova IN LISTS ARGN)
    add_test(NAME ${prova}_sotto_wine COMMAND ${MOTORE_BUILD_NATIVO}/tests/${prova})
    set_tests_properties(${prova}_sotto_wine PROPERTIES
      ENVIRONMENT "${MOTORE_WINE_AMBIENTE};MOTORE_PROGRAMMA=$<TARGET_FILE:motore_ricerca>;MOTORE_LANCIATORE=${CMAKE_CROSSCOMPILING_EMULATOR};MOTORE_CODICI_CONSOLE=$<TARGET_FILE:codici_console>"
      FIXTURES_REQUIRED "wine;programma_nativo")
  endforeach()
endfunction()
