# The `avvia` target: the program on a fresh copy of the sample pages, with
# the terminal's standard streams. Run with -P; takes
#   ESEMPIO    the sample files (a list)
#   CARTELLA   the folder the copy goes to, emptied first
#   PROGRAMMA  the program
# Prints nothing of its own but a failure, so the program's dialogue stands
# alone on the terminal.
file(REMOVE_RECURSE ${CARTELLA})
file(MAKE_DIRECTORY ${CARTELLA})
file(COPY ${ESEMPIO} DESTINATION ${CARTELLA})
execute_process(COMMAND ${PROGRAMMA} WORKING_DIRECTORY ${CARTELLA} RESULT_VARIABLE esito)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "motore_ricerca ended with status ${esito}")
endif()
