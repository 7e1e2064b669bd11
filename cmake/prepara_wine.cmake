# Makes the tests' Wine prefix ready and leaves its server running. Run with
# -P; takes WINE and WINESERVER; the prefix comes from the environment.
#
# The server is started first and told to outlive its last client by a
# minute, and then the prefix is booted: Wine's background processes
# (services, devices) start now, with no output of any test open, and stay
# up for the tests that follow. Started by a test instead, they would keep
# that test's output open for seconds after its program ended.
file(MAKE_DIRECTORY $ENV{WINEPREFIX})
set(nessun_flusso INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND ${WINESERVER} -p60 ${nessun_flusso})
execute_process(COMMAND ${WINE} wineboot.exe -i ${nessun_flusso} RESULT_VARIABLE esito)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "wineboot failed: ${esito}")
endif()
