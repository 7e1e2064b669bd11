# Writes the Debian changelog of the package from CHANGELOG.md. Run with -P;
# takes
#   DA           CHANGELOG.md
#   A            the Debian changelog to write
#   PACCHETTO    the Debian package's name
#   MANUTENTORE  who signs the entries, as Name <address>
#   VERSIONE     the project's version, which must be the latest entry's
#
# Each section headed "## <version> (<year>-<month>-<day>)" becomes an entry
# of that version and day, its items ("- " and the lines indented under it)
# the entry's items, rewrapped. A section of changes not yet released
# ("## Unreleased") has no version and is left out. Markup that means
# nothing in plain text (`code`, **bold**) is dropped.
# One list item a line; a semicolon, which would split a CMake list, is
# held as a control character that no text holds until the file is written.
string(ASCII 30 punto_e_virgola)
file(READ ${DA} testo)
string(REPLACE ";" "${punto_e_virgola}" testo "${testo}")
string(REPLACE "\r" "" testo "${testo}")
string(REPLACE "\n" ";" righe "${testo}")

set(testo "")      # the entries written so far
set(versioni)      # their versions, newest first
set(in_sezione FALSE)
set(voce "")
set(elemento "")
set(firma "")

# The day of the week of a date, as RFC 5322 names it (Sakamoto's method).
function(giorno_settimana anno mese giorno variabile)
  set(scarti 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR indice "${mese} - 1")
  list(GET scarti ${indice} scarto)
  if(mese LESS 3)
    math(EXPR anno "${anno} - 1")
  endif()
  math(EXPR numero "(${anno} + ${anno} / 4 - ${anno} / 100 + ${anno} / 400 + ${scarto} + ${giorno}) % 7")
  set(nomi Sun Mon Tue Wed Thu Fri Sat)
  list(GET nomi ${numero} nome)
  set(${variabile} ${nome} PARENT_SCOPE)
endfunction()

# Appends the item in hand to the entry in hand, wrapped at 79 columns. (A
# macro: it sets the caller's variables, CMAKE_MATCH_<n> among them.)
macro(chiudi_elemento)
  if(NOT elemento STREQUAL "")
    string(REGEX REPLACE "`|\\*\\*" "" elemento "${elemento}")
    string(REGEX MATCHALL "[^ ]+" parole "${elemento}")
    set(a_capo "  *")
    foreach(parola IN LISTS parole)
      string(LENGTH "${a_capo} ${parola}" lunghezza)
      if(lunghezza GREATER 79 AND NOT a_capo MATCHES "^ *\\*?$")
        string(APPEND voce "${a_capo}\n")
        set(a_capo "   ")
      endif()
      string(APPEND a_capo " ${parola}")
    endforeach()
    string(APPEND voce "${a_capo}\n")
    set(elemento "")
  endif()
endmacro()

macro(chiudi_voce)
  chiudi_elemento()
  if(in_sezione)
    string(APPEND voce "\n${firma}\n")
    # The entries are separated by one empty line.
    if(NOT testo STREQUAL "")
      string(APPEND testo "\n")
    endif()
    string(APPEND testo "${voce}")
  endif()
  set(in_sezione FALSE)
endmacro()

set(mesi Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(riga IN LISTS righe)
  if(riga MATCHES "^## ")
    chiudi_voce()
    if(riga MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      set(versione ${CMAKE_MATCH_1})
      set(anno ${CMAKE_MATCH_2})
      # Leading zeros would read as octal nowhere here, but math() and
      # list(GET) want plain numbers.
      math(EXPR mese "1${CMAKE_MATCH_3} - 100")
      math(EXPR giorno "1${CMAKE_MATCH_4} - 100")
      giorno_settimana(${anno} ${mese} ${giorno} settimana)
      math(EXPR indice "${mese} - 1")
      list(GET mesi ${indice} nome_mese)
      set(firma " -- ${MANUTENTORE}  ${settimana}, ${CMAKE_MATCH_4} ${nome_mese} ${anno} 00:00:00 +0000")
      set(voce "${PACCHETTO} (${versione}) unstable; urgency=medium\n\n")
      list(APPEND versioni ${versione})
      set(in_sezione TRUE)
    elseif(NOT riga MATCHES "^## Unreleased$")
      message(FATAL_ERROR "${DA}: a section heading is '## <version> (<yyyy-mm-dd>)' or '## Unreleased', not '${riga}'")
    endif()
  elseif(in_sezione)
    if(riga MATCHES "^- (.*)$")
      set(nuovo "${CMAKE_MATCH_1}")
      chiudi_elemento()
      set(elemento "${nuovo}")
    elseif(riga MATCHES "^  +(.*)$" AND NOT elemento STREQUAL "")
      string(APPEND elemento " ${CMAKE_MATCH_1}")
    elseif(NOT riga STREQUAL "")
      message(FATAL_ERROR "${DA}: under a version, only items ('- ' and lines indented under it): '${riga}'")
    endif()
  endif()
endforeach()
chiudi_voce()

if(NOT versioni)
  message(FATAL_ERROR "${DA} has no released version ('## <version> (<yyyy-mm-dd>)')")
endif()
list(GET versioni 0 ultima)
if(NOT ultima STREQUAL VERSIONE)
  message(FATAL_ERROR "${DA}: the latest version is ${ultima}, the project's is ${VERSIONE}")
endif()

string(REPLACE "${punto_e_virgola}" ";" testo "${testo}")
file(WRITE ${A} "${testo}")
