# valgrind memcheck of the unsanitized program on a copy of the sample
# pages: a query with results, a query at end of input, and a failure path.
# Any memcheck error or leak fails the test.
find_program(MOTORE_VALGRIND valgrind REQUIRED)
foreach(caso IN ITEMS ricerca fine_ingresso pagina_mancante)
  add_test(NAME memcheck_${caso}
    COMMAND ${CMAKE_COMMAND}
      -DVALGRIND=${MOTORE_VALGRIND}
      -DPROGRAMMA=$<TARGET_FILE:motore_ricerca>
      -DSAMPLE=${PROJECT_SOURCE_DIR}/sample
      -DLAVORO=${CMAKE_BINARY_DIR}/memcheck/${caso}
      -DCASO=${caso}
      -P ${CMAKE_CURRENT_LIST_DIR}/memcheck_esegui.cmake)
endforeach()
