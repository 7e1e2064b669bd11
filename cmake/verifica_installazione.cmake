# Installs the build into a fresh prefix and checks the layout: the program
# alone in bin/, the README and the sample pages, byte for byte, in
# share/motore_ricerca/. Run with -P; takes BUILD_DIR, SOURCE_DIR, PREFIX,
# PROGRAMMA (the program's file name) and EMULATORE (what starts it, if any).
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE esito
  OUTPUT_QUIET)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${esito}")
endif()

function(richiedi_uguali atteso installato)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${atteso} ${installato} RESULT_VARIABLE diverso)
  if(diverso)
    message(FATAL_ERROR "${installato} is missing or differs from ${atteso}")
  endif()
endfunction()

file(GLOB binari RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
if(NOT binari STREQUAL PROGRAMMA)
  message(FATAL_ERROR "bin/ holds '${binari}', expected '${PROGRAMMA}' alone")
endif()
set(condivisi ${PREFIX}/share/motore_ricerca)
richiedi_uguali(${SOURCE_DIR}/README.md ${condivisi}/README.md)
file(GLOB_RECURSE pagine RELATIVE ${SOURCE_DIR}/sample ${SOURCE_DIR}/sample/*)
list(FILTER pagine EXCLUDE REGEX "(^|/)\\.git")  # the repository's own files stay out
file(GLOB_RECURSE installate RELATIVE ${condivisi}/sample ${condivisi}/sample/*)
list(SORT pagine)
list(SORT installate)
if(NOT pagine STREQUAL installate OR NOT pagine)
  message(FATAL_ERROR "share/motore_ricerca/sample holds '${installate}', expected '${pagine}'")
endif()
foreach(pagina IN LISTS pagine)
  richiedi_uguali(${SOURCE_DIR}/sample/${pagina} ${condivisi}/sample/${pagina})
endforeach()

file(GLOB_RECURSE tutti RELATIVE ${PREFIX} ${PREFIX}/*)
list(LENGTH tutti n_tutti)
list(LENGTH pagine n_pagine)
math(EXPR n_attesi "${n_pagine} + 2")
if(NOT n_tutti EQUAL n_attesi)
  message(FATAL_ERROR "The prefix holds more than the program, the README and the sample: ${tutti}")
endif()
# The installed program runs on the installed sample pages (on a copy: the
# program writes its scratch file where it runs).
set(prova ${PREFIX}/../prova_installata)
file(REMOVE_RECURSE ${prova})
file(COPY ${condivisi}/sample/ DESTINATION ${prova})
file(WRITE ${prova}/../domanda.txt "parola\n")
execute_process(
  COMMAND ${EMULATORE} ${PREFIX}/bin/${PROGRAMMA}
  WORKING_DIRECTORY ${prova}
  INPUT_FILE ${prova}/../domanda.txt
  OUTPUT_VARIABLE uscita
  RESULT_VARIABLE esito)
if(NOT esito EQUAL 0 OR NOT uscita MATCHES "^Inserisci una parola da ricercare\r?\n")
  message(FATAL_ERROR "The installed program did not run on the sample pages (status ${esito}): ${uscita}")
endif()
message(STATUS "Installed layout as expected under ${PREFIX}")
