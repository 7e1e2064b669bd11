# Builds the native whole-program harness, configuring the native test build
# first when it has not been. Run with -P; takes SOURCE_DIR, BUILD_DIR and
# BERSAGLI (the harness executables, a list).
if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset test WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "Configuring the native test build failed: ${esito}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${BERSAGLI} RESULT_VARIABLE esito)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "Building the native whole-program harness failed: ${esito}")
endif()
