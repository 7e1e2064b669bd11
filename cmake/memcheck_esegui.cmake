# One memcheck run (see memcheck.cmake). The program runs in a new session
# (setsid), without a controlling terminal, so its key wait does not wait.
file(REMOVE_RECURSE ${LAVORO})
file(COPY ${SAMPLE}/ DESTINATION ${LAVORO})
if(CASO STREQUAL "ricerca")
  set(ingresso "mare\n")
  set(attesa "Nella pagina porto.txt abbiamo mare\n")
  set(stato_atteso 0)
elseif(CASO STREQUAL "fine_ingresso")
  set(ingresso "")
  set(attesa "Inserisci una parola da ricercare\n\nPremi un tasto per uscire\n")
  set(stato_atteso 0)
else()
  file(APPEND ${LAVORO}/elenco.txt "manca.txt\n")
  set(ingresso "x")
  set(attesa "Non trovo il file manca.txt\n")
  set(stato_atteso 1)
endif()
file(WRITE ${LAVORO}/../${CASO}.ingresso "${ingresso}")

execute_process(
  COMMAND setsid -w ${VALGRIND} --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible
          --track-origins=yes ${PROGRAMMA}
  WORKING_DIRECTORY ${LAVORO}
  INPUT_FILE ${LAVORO}/../${CASO}.ingresso
  OUTPUT_VARIABLE uscita
  ERROR_VARIABLE rapporto
  RESULT_VARIABLE stato)
message("${rapporto}")
if(NOT stato EQUAL stato_atteso)
  message(FATAL_ERROR "exit status ${stato}, expected ${stato_atteso} (99: memcheck found errors)")
endif()
string(FIND "${uscita}" "${attesa}" dove)
if(dove EQUAL -1)
  message(FATAL_ERROR "output lacks \"${attesa}\":\n${uscita}")
endif()
if(NOT rapporto MATCHES "ERROR SUMMARY: 0 errors from 0 contexts")
  message(FATAL_ERROR "memcheck reported errors")
endif()
