# esegui(cosa COMMAND...): runs a command for a script of the package tests
# and fails the script with what it printed unless it ends with status 0;
# its standard output is left in `uscita`.
function(esegui cosa)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE esito OUTPUT_VARIABLE uscita ERROR_VARIABLE errori)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "${cosa} failed (${esito}):\n${uscita}\n${errori}")
  endif()
  set(uscita "${uscita}" PARENT_SCOPE)
endfunction()
