# Holds a build's Linux packages to a distribution's checks: lintian at
# -IL +pedantic on the .deb must report nothing (its overrides aside), and
# hardening-check must pass on the program of the .deb and of the TGZ. Run
# with -P; takes
#   BUILD_DIR        the build whose packages are checked; or, with RILASCIO,
#   RILASCIO         ON: first build the program the way the `release` preset
#                    does (its generator and cache variables, read from
#                    CMakePresets.json, and no flags from the environment)
#                    in a fresh folder under LAVORO, and check that build's
#                    packages: they are the ones the README has people make
#   SOURCE_DIR, LAVORO (the fresh folder), CPACK
#   COMPILATORE      the C++ compiler of the release build (RILASCIO)
#   COMPILATORE_ID   CMAKE_CXX_COMPILER_ID of the build checked
#   LINTIAN, HARDENING_CHECK   the tools; a missing one is named and not run
#
# When neither tool is there the script prints "SKIPPED:" and the test that
# runs it counts as skipped.
if(NOT LINTIAN AND NOT HARDENING_CHECK)
  message("SKIPPED: neither lintian (Debian: lintian) nor hardening-check (Debian: devscripts) is installed")
  return()
endif()
foreach(strumento IN ITEMS LINTIAN HARDENING_CHECK)
  if(NOT ${strumento})
    message(STATUS "${strumento} not found: not run")
  endif()
endforeach()

file(REMOVE_RECURSE ${LAVORO})
file(MAKE_DIRECTORY ${LAVORO})

include(${CMAKE_CURRENT_LIST_DIR}/esegui_comando.cmake)

# --- The release build, as the preset makes it -----------------------------

# The generator and cache variables of a configure preset, its own over
# those it inherits.
function(leggi_preset json nome generatore variabili)
  unset(preset)
  string(JSON n LENGTH "${json}" configurePresets)
  math(EXPR ultimo "${n} - 1")
  foreach(i RANGE ${ultimo})
    string(JSON candidato GET "${json}" configurePresets ${i} name)
    if(candidato STREQUAL nome)
      string(JSON preset GET "${json}" configurePresets ${i})
    endif()
  endforeach()
  if(NOT DEFINED preset)
    message(FATAL_ERROR "CMakePresets.json has no configure preset '${nome}'")
  endif()

  set(gen "")
  set(var "")
  string(JSON eredita ERROR_VARIABLE nessuna GET "${preset}" inherits)
  if(NOT nessuna)
    string(JSON tipo TYPE "${preset}" inherits)
    if(tipo STREQUAL "STRING")
      set(eredita "[\"${eredita}\"]")
    endif()
    string(JSON m LENGTH "${eredita}")
    math(EXPR ultimo "${m} - 1")
    set(genitori)
    foreach(i RANGE ${ultimo})
      string(JSON padre GET "${eredita}" ${i})
      list(APPEND genitori ${padre})
    endforeach()
    # The first preset named wins, so the last is read first.
    list(REVERSE genitori)
    foreach(padre IN LISTS genitori)
      leggi_preset("${json}" ${padre} gen_padre var_padre)
      if(NOT gen_padre STREQUAL "")
        set(gen ${gen_padre})
      endif()
      list(APPEND var ${var_padre})
    endforeach()
  endif()
  string(JSON proprio ERROR_VARIABLE nessuno GET "${preset}" generator)
  if(NOT nessuno)
    set(gen "${proprio}")
  endif()
  string(JSON cache ERROR_VARIABLE nessuna GET "${preset}" cacheVariables)
  if(NOT nessuna)
    string(JSON k LENGTH "${cache}")
    if(k GREATER 0)
      math(EXPR ultimo "${k} - 1")
      foreach(i RANGE ${ultimo})
        string(JSON chiave MEMBER "${cache}" ${i})
        string(JSON valore GET "${cache}" ${chiave})
        string(JSON tipo TYPE "${cache}" ${chiave})
        if(tipo STREQUAL "OBJECT")
          string(JSON valore GET "${valore}" value)
        endif()
        # Later -D win, so the preset's own come after its parents'.
        list(APPEND var "-D${chiave}=${valore}")
      endforeach()
    endif()
  endif()
  set(${generatore} "${gen}" PARENT_SCOPE)
  set(${variabili} "${var}" PARENT_SCOPE)
endfunction()

if(RILASCIO)
  file(READ ${SOURCE_DIR}/CMakePresets.json presets)
  leggi_preset("${presets}" release generatore variabili)
  set(BUILD_DIR ${LAVORO}/build)
  set(opzioni -S ${SOURCE_DIR} -B ${BUILD_DIR} ${variabili} -D CMAKE_CXX_COMPILER=${COMPILATORE})
  if(NOT generatore STREQUAL "")
    list(APPEND opzioni -G ${generatore})
  endif()
  message(STATUS "The release build: ${opzioni}")
  esegui("configuring the release build"
    ${CMAKE_COMMAND} -E env --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS --unset=CXX
    ${CMAKE_COMMAND} ${opzioni})
  esegui("building the release build" ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 4)
endif()

# --- The packages ---------------------------------------------------------------

set(cpack_dir ${LAVORO}/cpack)
foreach(generatore IN ITEMS DEB TGZ)
  esegui("cpack -G ${generatore}" ${CPACK} -G ${generatore} -B ${cpack_dir} --config ${BUILD_DIR}/CPackConfig.cmake)
endforeach()
file(GLOB deb ${cpack_dir}/*.deb)
file(GLOB tgz ${cpack_dir}/*.tar.gz)
list(LENGTH deb n_deb)
list(LENGTH tgz n_tgz)
if(NOT n_deb EQUAL 1 OR NOT n_tgz EQUAL 1)
  message(FATAL_ERROR "cpack made '${deb}' and '${tgz}', expected one .deb and one .tar.gz")
endif()

set(programmi)
file(MAKE_DIRECTORY ${LAVORO}/deb ${LAVORO}/tgz)
esegui("dpkg-deb --extract" dpkg-deb --extract ${deb} ${LAVORO}/deb)
list(APPEND programmi ${LAVORO}/deb/usr/bin/motore_ricerca)
esegui("unpacking ${tgz}" ${CMAKE_COMMAND} -E chdir ${LAVORO}/tgz ${CMAKE_COMMAND} -E tar xf ${tgz})
file(GLOB programma_tgz ${LAVORO}/tgz/*/bin/motore_ricerca)
list(APPEND programmi ${programma_tgz})

# --- The checks --------------------------------------------------------------

set(guasti "")
if(LINTIAN)
  # Any tag at all is a fault: the failing levels make the status say so,
  # and the report, which lists each tag on a line of its own, must be empty.
  set(tollerati)
  if(COMPILATORE_ID STREQUAL "Clang")
    # glibc's fortified read, fread and fprintf need GCC's builtins, and
    # lintian counts no __memcpy_chk: it finds no fortified call in a clang
    # build, where hardening-check, which counts it, finds one.
    set(tollerati --suppress-tags hardening-no-fortify-functions)
    message(STATUS "clang build: lintian's hardening-no-fortify-functions not counted")
  endif()
  execute_process(COMMAND ${LINTIAN} -IL +pedantic --fail-on error,warning,info,pedantic ${tollerati} ${deb}
    RESULT_VARIABLE esito OUTPUT_VARIABLE uscita ERROR_VARIABLE errori)
  string(STRIP "${uscita}" uscita)
  if(NOT esito EQUAL 0 OR NOT uscita STREQUAL "")
    string(APPEND guasti "lintian -IL +pedantic ${deb} (status ${esito}):\n${uscita}\n${errori}\n")
  else()
    message(STATUS "lintian -IL +pedantic: no tag on ${deb}")
  endif()
endif()
if(HARDENING_CHECK)
  foreach(programma IN LISTS programmi)
    execute_process(COMMAND ${HARDENING_CHECK} ${programma}
      RESULT_VARIABLE esito OUTPUT_VARIABLE uscita ERROR_VARIABLE errori)
    if(NOT esito EQUAL 0)
      string(APPEND guasti "hardening-check ${programma} (status ${esito}):\n${uscita}\n${errori}\n")
    else()
      message(STATUS "hardening-check passes:\n${uscita}")
    endif()
  endforeach()
endif()
if(NOT guasti STREQUAL "")
  message(FATAL_ERROR "${guasti}")
endif()
