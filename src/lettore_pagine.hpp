// The page loop's reader: the pages, the scratch file and the page list
// read through one buffer, and the page list's count, which says so when
// the list cannot be read.
//
// Hidden state: ContaParole, conta_o_segnala and testo_pagina_file read
// through one buffer for the whole process (lettore_pagine.cpp), which keeps
// its size from file to file up to 1 MiB and is given back after a larger
// file (spazio_riusato.hpp). They are for one thread only, the first to call
// one of them: the page loop's (asserted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "arresto.hpp"
#include "codifica.hpp"
#include "file_piattaforma.hpp"
#include "lettura_cache.hpp"

// The failure of a page that cannot be read: "Non trovo il file <name>\n"
// with a one-character read, and `errore`, the errno value of the failed
// call, as its reason.
Arresto arresto_non_trovo(const std::string& file_name, int errore);

// The page text (testo_pagina.hpp) in `codifica` of the file into `pagina`,
// whose storage is reused, read through the page loop's reader; the file
// that `svuotato` describes reads as empty. Throws arresto_non_trovo when the
// file cannot be opened or read.
void testo_pagina_file(const std::string& file_name, std::string& pagina, const std::optional<StatoFile>& svuotato,
                       Codifica codifica = Codifica::windows_1252);

// The number of words in the word file, read through the page loop's
// reader; when the file cannot be opened or read, writes "Non esiste il
// file" and a line break on standard output and the system's reason on
// standard error (causa.hpp), and returns nothing.
std::optional<std::int64_t> conta_o_segnala(const std::string& file_name);

// The word count of a file counted again and again: the file is read only
// when it may have changed since the last count (LetturaCache), which gives
// the same counts and messages as reading it every time; 0 when it cannot be
// read.
class ContaParole {
 public:
  explicit ContaParole(std::string file_name) : conteggi_(std::move(file_name)) {}
  std::int64_t conta();

 private:
  LetturaCache<std::int64_t> conteggi_;
};
