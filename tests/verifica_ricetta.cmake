# Runs the README's one line that writes elenco.txt from a folder, as it
# stands there (the sh block after the "ricetta-elenco" marker), in a folder
# of pages, folders and the program's own three files, with the pages'
# times in another order than their names: the list must hold the pages
# alone, oldest first, before and after a run has left sito.txt and
# elenco.txt there. Run with -P; takes README (its path) and LAVORO (a
# folder of the test's own).
file(READ ${README} testo)
if(NOT testo MATCHES "<!-- ricetta-elenco[^\n]*-->\n```sh\n([^\n]+)\n```")
  message(FATAL_ERROR "${README}: no ```sh block of one line after the ricetta-elenco marker")
endif()
set(ricetta "${CMAKE_MATCH_1}")
message(STATUS "the recipe: ${ricetta}")

file(REMOVE_RECURSE ${LAVORO})
file(MAKE_DIRECTORY ${LAVORO}/sotto)
# Oldest first: c.txt, then a.txt, then b.txt; a folder and the dictionary
# between them.
set(ordine "c.txt;dizionario.txt;sotto;a.txt;b.txt")
set(secondo 0)
foreach(nome IN LISTS ordine)
  if(NOT nome STREQUAL "sotto")
    file(WRITE ${LAVORO}/${nome} "parola\n")
  endif()
  math(EXPR secondo "${secondo} + 1")
  execute_process(COMMAND touch -d "2020-01-01 00:00:0${secondo}" ${LAVORO}/${nome} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

foreach(giro IN ITEMS "a folder of pages alone" "after a run, with sito.txt and elenco.txt newest")
  if(giro MATCHES "^after")
    file(WRITE ${LAVORO}/sito.txt "parola ")
  endif()
  execute_process(COMMAND sh -c "${ricetta}" WORKING_DIRECTORY ${LAVORO} RESULT_VARIABLE stato ERROR_VARIABLE errori)
  if(NOT stato EQUAL 0 OR NOT errori STREQUAL "")
    message(FATAL_ERROR "${giro}: the recipe ended with ${stato}: ${errori}")
  endif()
  file(READ ${LAVORO}/elenco.txt elenco)
  if(NOT elenco STREQUAL "c.txt\na.txt\nb.txt\n")
    message(FATAL_ERROR "${giro}: the recipe wrote\n${elenco}\nexpected c.txt, a.txt, b.txt, one a line")
  endif()
  message(STATUS "${giro}: c.txt a.txt b.txt")
endforeach()
