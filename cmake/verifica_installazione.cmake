# Installs the build, or makes one of its packages and unpacks it, in a fresh
# folder; checks the layout file by file and byte for byte, and runs the
# program found there on the sample pages found there. Run with -P; takes
#   MODO        INSTALLA (cmake --install), or the cpack generator ZIP, TGZ or DEB
#   BUILD_DIR, SOURCE_DIR, LAVORO (the fresh folder), VERSIONE
#   WINDOWS     true for the Windows layout
#   PROGRAMMA   the program's file name
#   EMULATORE   what starts the program (Wine), if anything
#   SETSID      setsid, to start it without a controlling terminal, if found
#   CPACK       cpack (packages only)
#   OBJDUMP     to tell a stripped program (packages only)
#   GZIP        gzip, to read the gzipped man pages and changelog (POSIX)
#   CONTATTO    who answers for the packages (CPACK_PACKAGE_CONTACT)
file(REMOVE_RECURSE ${LAVORO})
file(MAKE_DIRECTORY ${LAVORO})

include(${CMAKE_CURRENT_LIST_DIR}/esegui_comando.cmake)

# Fails with `messaggio` unless the condition that follows it holds.
macro(richiedi messaggio)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${messaggio}")
  endif()
endmacro()

# The files of a folder, relative to it, sorted.
function(contenuto cartella variabile)
  file(GLOB_RECURSE tutti LIST_DIRECTORIES false RELATIVE ${cartella} ${cartella}/*)
  list(SORT tutti)
  set(${variabile} "${tutti}" PARENT_SCOPE)
endfunction()

# The one folder an archive unpacks into, by name.
function(cartella_unica dentro nome variabile)
  file(GLOB cima RELATIVE ${dentro} ${dentro}/*)
  if(NOT cima STREQUAL nome)
    message(FATAL_ERROR "The package unpacks into '${cima}', expected the one folder '${nome}'")
  endif()
  set(${variabile} ${dentro}/${nome} PARENT_SCOPE)
endfunction()

# --- Install, or make and unpack the package -----------------------------------

set(aperto ${LAVORO}/aperto)
if(MODO STREQUAL "INSTALLA")
  esegui("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${aperto})
  set(radice ${aperto})
else()
  set(cpack_dir ${LAVORO}/cpack)
  esegui("cpack -G ${MODO}" ${CPACK} -G ${MODO} -B ${cpack_dir} --config ${BUILD_DIR}/CPackConfig.cmake)
  if(MODO STREQUAL "ZIP")
    set(nome motore_ricerca-${VERSIONE}-win64)
    set(pacchetto ${nome}.zip)
  elseif(MODO STREQUAL "TGZ")
    set(nome motore_ricerca-${VERSIONE}-Linux)
    set(pacchetto ${nome}.tar.gz)
  else()
    esegui("dpkg --print-architecture" dpkg --print-architecture)
    string(STRIP "${uscita}" architettura)
    set(pacchetto motore-ricerca_${VERSIONE}_${architettura}.deb)
  endif()
  file(GLOB fatti LIST_DIRECTORIES false RELATIVE ${cpack_dir} ${cpack_dir}/*)
  richiedi("cpack made '${fatti}', expected '${pacchetto}'" fatti STREQUAL pacchetto)
  file(MAKE_DIRECTORY ${aperto})

  if(MODO STREQUAL "DEB")
    esegui("dpkg-deb --info" dpkg-deb --info ${cpack_dir}/${pacchetto})
    foreach(campo IN ITEMS "Package: motore-ricerca" "Version: ${VERSIONE}" "Section: text"
                           "Depends: [^\n]*libc6" "Description: [^\n]+\n [^\n]+")
      richiedi("The package's control lacks '${campo}':\n${uscita}" uscita MATCHES "\n ${campo}")
    endforeach()
    # Compared as a string: an address is full of a regular expression's
    # special characters.
    string(FIND "${uscita}" "\n Maintainer: ${CONTATTO}\n" dove)
    richiedi("The package's Maintainer is not '${CONTATTO}':\n${uscita}" dove GREATER 0)
    esegui("dpkg-deb --contents" dpkg-deb --contents ${cpack_dir}/${pacchetto})
    richiedi("The package's listing lacks the program:\n${uscita}" uscita MATCHES " ./usr/bin/${PROGRAMMA}\n")
    esegui("dpkg-deb --extract" dpkg-deb --extract ${cpack_dir}/${pacchetto} ${aperto})
    cartella_unica(${aperto} usr radice)
  else()
    esegui("unpacking ${pacchetto}" ${CMAKE_COMMAND} -E chdir ${aperto} ${CMAKE_COMMAND} -E tar xf ${cpack_dir}/${pacchetto})
    cartella_unica(${aperto} ${nome} radice)
  endif()
endif()

# --- The layout ----------------------------------------------------------------

# The sample: the page list, the dictionary and every page the list names.
file(STRINGS ${SOURCE_DIR}/sample/elenco.txt righe)
string(REGEX MATCHALL "[^ \t\r\n]+" pagine "${righe}")
set(esempio elenco.txt dizionario.txt ${pagine})

if(WINDOWS)
  set(cartella_esempio "")
  set(attesi ${PROGRAMMA} README.txt LICENSE.txt ${esempio})
else()
  set(documenti share/doc/motore-ricerca)
  set(cartella_esempio ${documenti}/examples/)
  set(attesi bin/${PROGRAMMA} share/man/man1/motore_ricerca.1.gz share/man/it/man1/motore_ricerca.1.gz
    ${documenti}/README.md ${documenti}/copyright ${documenti}/changelog.gz)
  foreach(file IN LISTS esempio)
    list(APPEND attesi ${cartella_esempio}${file})
  endforeach()
  # lintian's overrides belong to the Debian package alone.
  if(MODO STREQUAL "DEB")
    list(APPEND attesi share/lintian/overrides/motore-ricerca)
  endif()
endif()
list(SORT attesi)
contenuto(${radice} trovati)
richiedi("The layout under ${radice} is\n  '${trovati}'\nexpected\n  '${attesi}'" trovati STREQUAL attesi)

function(richiedi_uguali sorgente installato)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${sorgente} ${installato} RESULT_VARIABLE diverso)
  richiedi("${installato} differs from ${sorgente}" NOT diverso)
endfunction()

# A Windows text file: the source's lines, each ended by CR LF. (file(READ)
# drops carriage returns, so the line ends are counted on the bytes.)
function(richiedi_testo_windows sorgente installato)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${sorgente} ${installato}
    RESULT_VARIABLE diverso)
  richiedi("${installato} is not ${sorgente} with other line ends" NOT diverso)
  file(READ ${installato} byte HEX)
  string(REGEX REPLACE "(..)" "\\1 " byte "${byte}")
  string(REGEX MATCHALL "0a " lf "${byte}")
  string(REGEX MATCHALL "0d 0a " crlf "${byte}")
  list(LENGTH lf n_lf)
  list(LENGTH crlf n_crlf)
  richiedi("${installato} has ${n_lf} line ends, ${n_crlf} of them CR LF" n_lf EQUAL n_crlf AND n_lf GREATER 0)
endfunction()

# Gzipped as Debian asks (gzip -9n): no file name and no time stamp in the
# header, the highest level; and the file's text once unpacked. (The checks
# below with a regular expression test it in place: `richiedi`, a macro,
# would read the expression's escapes a second time.)
function(leggi_gzip file variabile)
  file(READ ${file} intestazione LIMIT 10 HEX)
  # ID1 ID2 CM, FLG (no FNAME, no FEXTRA...), MTIME, XFL (2: slowest), OS
  if(NOT intestazione MATCHES "^1f8b08000000000002[0-9a-f][0-9a-f]$")
    message(FATAL_ERROR "${file} is not gzipped with -9n: header ${intestazione}")
  endif()
  execute_process(COMMAND ${GZIP} -dc ${file} OUTPUT_VARIABLE testo RESULT_VARIABLE esito)
  richiedi("gzip -dc ${file} failed (${esito})" esito EQUAL 0)
  set(${variabile} "${testo}" PARENT_SCOPE)
endfunction()

function(richiedi_gzip sorgente installato)
  leggi_gzip(${installato} testo)
  file(READ ${sorgente} atteso)
  richiedi("${installato} unpacks to other text than ${sorgente}" testo STREQUAL atteso)
endfunction()

# The Debian changelog: its latest entry is this version, and each entry is
# signed by the packages' contact with a date, as Debian's format has it.
function(richiedi_changelog installato)
  leggi_gzip(${installato} testo)
  string(REPLACE "." "\\." versione "${VERSIONE}")
  if(NOT testo MATCHES "^motore-ricerca \\(${versione}\\) [a-z]+; urgency=[a-z]+\n\n  \\* ")
    message(FATAL_ERROR "${installato} does not open with this version's entry:\n${testo}")
  endif()
  string(REGEX MATCHALL "\nmotore-ricerca \\(" voci "\n${testo}")
  string(REGEX MATCHALL "\n -- [^\n]*" firme "${testo}")
  list(LENGTH voci n_voci)
  list(LENGTH firme n_firme)
  richiedi("${installato}: ${n_voci} entries, ${n_firme} signatures" n_firme EQUAL n_voci)
  string(LENGTH "\n -- ${CONTATTO}  " lunghezza)
  foreach(firma IN LISTS firme)
    string(SUBSTRING "${firma}" 0 ${lunghezza} chi)
    string(SUBSTRING "${firma}" ${lunghezza} -1 quando)
    richiedi("${installato}: '${firma}' is not signed by ${CONTATTO}" chi STREQUAL "\n -- ${CONTATTO}  ")
    if(NOT quando MATCHES "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [+-][0-9][0-9][0-9][0-9]$")
      message(FATAL_ERROR "${installato}: '${quando}' is not an RFC 5322 date")
    endif()
  endforeach()
endfunction()

# The machine-readable copyright file: its format's header, and LICENSE's
# copyright holders and text in its one Files paragraph.
function(richiedi_copyright installato)
  file(READ ${installato} testo)
  if(NOT testo MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n")
    message(FATAL_ERROR "${installato} does not name its format:\n${testo}")
  endif()
  file(READ ${SOURCE_DIR}/LICENSE licenza)
  string(REGEX MATCH "\nCopyright \\([cC]\\) ([^\n]+)\n" _ "${licenza}")
  string(FIND "${testo}" "\n\nFiles: *\nCopyright: ${CMAKE_MATCH_1}\nLicense: Expat\n" dove)
  richiedi("${installato} lacks the paragraph of 'Copyright: ${CMAKE_MATCH_1}'" dove GREATER 0)
  # The licence's text back as plain text: one leading blank less on each
  # line, and " ." an empty line.
  string(REGEX REPLACE "^.*\nLicense: Expat\n" "" paragrafo "${testo}")
  string(REGEX REPLACE "^ " "" paragrafo "${paragrafo}")
  string(REPLACE "\n " "\n" paragrafo "${paragrafo}")
  string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" paragrafo "${paragrafo}")
  string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" paragrafo "${paragrafo}")
  string(STRIP "${paragrafo}" paragrafo)
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n" "" atteso "${licenza}")
  string(STRIP "${atteso}" atteso)
  richiedi("${installato}'s licence is not LICENSE's text:\n${paragrafo}" paragrafo STREQUAL atteso)
endfunction()

foreach(file IN LISTS esempio)
  richiedi_uguali(${SOURCE_DIR}/sample/${file} ${radice}/${cartella_esempio}${file})
endforeach()
if(WINDOWS)
  richiedi_testo_windows(${SOURCE_DIR}/doc/LEGGIMI-windows.md ${radice}/README.txt)
  # A Windows user's README: nothing to build, no Debian package.
  file(READ ${radice}/README.txt leggimi)
  richiedi("${radice}/README.txt speaks of apt or cmake" NOT leggimi MATCHES "apt-get|cmake|dpkg")
  richiedi_testo_windows(${SOURCE_DIR}/LICENSE ${radice}/LICENSE.txt)
  set(programma ${radice}/${PROGRAMMA})
else()
  richiedi_uguali(${SOURCE_DIR}/README.md ${radice}/${documenti}/README.md)
  richiedi_gzip(${SOURCE_DIR}/doc/motore_ricerca.1 ${radice}/share/man/man1/motore_ricerca.1.gz)
  richiedi_gzip(${SOURCE_DIR}/doc/motore_ricerca.it.1 ${radice}/share/man/it/man1/motore_ricerca.1.gz)
  richiedi_changelog(${radice}/${documenti}/changelog.gz)
  richiedi_copyright(${radice}/${documenti}/copyright)
  if(MODO STREQUAL "DEB")
    richiedi_uguali(${SOURCE_DIR}/cmake/debian/lintian-overrides ${radice}/share/lintian/overrides/motore-ricerca)
  endif()
  set(programma ${radice}/bin/${PROGRAMMA})
endif()

# A package's program is stripped: its symbol table lists nothing (GNU
# objdump says "no symbols", LLVM's lists no line).
if(NOT MODO STREQUAL "INSTALLA")
  esegui("objdump" ${OBJDUMP} -t ${programma})
  string(REGEX REPLACE "^.*SYMBOL TABLE:" "" simboli "${uscita}")
  string(STRIP "${simboli}" simboli)
  richiedi("${programma} is not stripped:\n${uscita}" simboli MATCHES "^(no symbols)?$")
endif()

# --- The program, on the sample pages ------------------------------------------

# On Windows it runs in its own folder, where a double click starts it; on
# POSIX on a copy of the examples, since the program writes its scratch file
# where it runs.
if(WINDOWS)
  set(prova ${radice})
else()
  set(prova ${LAVORO}/prova)
  file(MAKE_DIRECTORY ${prova})
  foreach(file IN LISTS esempio)
    file(COPY ${radice}/${cartella_esempio}${file} DESTINATION ${prova})
  endforeach()
endif()
file(WRITE ${LAVORO}/domanda.txt "mare\n")
set(avvio ${EMULATORE})
if(SETSID)
  set(avvio ${SETSID} -w)
endif()
execute_process(
  COMMAND ${avvio} ${programma}
  WORKING_DIRECTORY ${prova}
  INPUT_FILE ${LAVORO}/domanda.txt
  OUTPUT_VARIABLE uscita
  ERROR_VARIABLE errori
  RESULT_VARIABLE esito)
set(attesa "Inserisci una parola da ricercare\n")
foreach(pagina IN ITEMS porto festa biblioteca montagna treno mare)
  string(APPEND attesa "Nella pagina ${pagina}.txt abbiamo mare\n")
endforeach()
string(APPEND attesa "\nPremi un tasto per uscire\n")
richiedi("${programma} on the sample pages: status ${esito}, output\n${uscita}\nexpected\n${attesa}\n${errori}"
  esito EQUAL 0 AND uscita STREQUAL attesa)
richiedi("The program left no scratch file in ${prova}" EXISTS ${prova}/sito.txt)
message(STATUS "${MODO}: layout and program as expected under ${radice}")
