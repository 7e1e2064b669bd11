# Checks every manual page of PAGINE (a list of paths): its title line names
# the project's version, VERSIONE, as `-V` and the packages do; and groff,
# with all of its warnings on, renders it as a man page reader does without
# any warning or error. GROFF is groff's path; where it was not found the
# rendering is not checked, and the test says so and is skipped. LAVORO is a
# folder of the test's own.
#
# A page known to be wrong is rendered first: a groff that gave no warning
# for it would make the check prove nothing.
foreach(pagina IN LISTS PAGINE)
  file(STRINGS ${pagina} titolo REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT titolo MATCHES "\"motore_ricerca ([^\"]*)\"")
    message(FATAL_ERROR "${pagina}: no \"motore_ricerca <version>\" in its title line '${titolo}'")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL VERSIONE)
    message(FATAL_ERROR "${pagina}: version ${CMAKE_MATCH_1} in its title line, the project's is ${VERSIONE}")
  endif()
endforeach()

if(NOT GROFF)
  message("groff not found: the manual pages are not checked")
  return()
endif()

function(controlla pagina avvisi_var)
  execute_process(COMMAND ${GROFF} -ww -man -Tutf8 ${pagina}
    OUTPUT_QUIET ERROR_VARIABLE avvisi RESULT_VARIABLE stato)
  if(NOT stato EQUAL 0)
    string(APPEND avvisi "groff ended with ${stato}\n")
  endif()
  set(${avvisi_var} "${avvisi}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${LAVORO})
file(WRITE ${LAVORO}/sbagliata.1 ".TH SBAGLIATA 1\n.SH NAME\n.MACRO_CHE_NON_ESISTE\n")
controlla(${LAVORO}/sbagliata.1 avvisi)
if(avvisi STREQUAL "")
  message(FATAL_ERROR "groff (${GROFF}) gives no warning for an undefined macro: the check would prove nothing")
endif()

set(sbagliate 0)
foreach(pagina IN LISTS PAGINE)
  controlla(${pagina} avvisi)
  if(avvisi STREQUAL "")
    message(STATUS "${pagina}: no warning")
  else()
    message(SEND_ERROR "${pagina}:\n${avvisi}")
    math(EXPR sbagliate "${sbagliate} + 1")
  endif()
endforeach()
if(sbagliate GREATER 0)
  message(FATAL_ERROR "${sbagliate} manual page(s) with warnings")
endif()
