# Builds the native whole-program harness of the Windows build's tests, in a
# native build of its own (configured the first time). Run with -P; takes
# SOURCE_DIR, BUILD_DIR, COMPILATORE (the native C++ compiler), GENERATORE and
# MAKE (the cross build's generator and its program), ERRORI (warnings as
# errors, as in the cross build) and BERSAGLI (the harness executables, a list).
#
# Nothing of the cross build may reach the native one: neither a toolchain
# file nor the target's flags from the environment.
set(senza_ambiente_incrociato ${CMAKE_COMMAND} -E env
  --unset=CMAKE_TOOLCHAIN_FILE --unset=CXX --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS)

if(NOT EXISTS ${BUILD_DIR}/CMakeCache.txt)
  if(NOT ERRORI)
    set(ERRORI OFF)
  endif()
  execute_process(
    COMMAND ${senza_ambiente_incrociato} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR}
      -G ${GENERATORE} -D CMAKE_MAKE_PROGRAM=${MAKE} -D CMAKE_CXX_COMPILER=${COMPILATORE}
      -D CMAKE_BUILD_TYPE=Debug -D CMAKE_COMPILE_WARNING_AS_ERROR=${ERRORI}
      -D BUILD_TESTING=ON -D MOTORE_BENCH=OFF
    RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    file(REMOVE ${BUILD_DIR}/CMakeCache.txt)
    message(FATAL_ERROR "Configuring the native harness build in ${BUILD_DIR} failed: ${esito}")
  endif()
endif()
execute_process(COMMAND ${senza_ambiente_incrociato} ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${BERSAGLI}
  RESULT_VARIABLE esito)
if(NOT esito EQUAL 0)
  message(FATAL_ERROR "Building the native whole-program harness in ${BUILD_DIR} failed: ${esito} "
    "(it needs the native GoogleTest, Debian: libgtest-dev)")
endif()
