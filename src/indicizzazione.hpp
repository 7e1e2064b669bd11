// Indicizzazione: the page loop, which builds the index of every page named
// in the page list. The one the program runs, and the one its tests and the
// fuzzer run.
//
// For each page, in the list's order: the page list counted again, the next
// name read from it, the scratch file opened, the page's text written into
// it and the file closed, the scratch file read back, the dictionary
// checked; those are the loop's, on the calling thread. The page then goes
// to the archiver (archiviatore.hpp), whose two threads cut and filter it,
// then file it; the index is complete when costruisci_indice returns.
//
// Failures end the build with an Arresto (arresto.hpp); the archiver's
// threads are stopped first and the index holds whole pages only.
//
// Threads: to be called from the thread that reads the pages
// (file_parole.hpp), one build at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archiviatore.hpp"
#include "coda_pagine.hpp"
#include "indice.hpp"

struct OpzioniIndicizzazione {
  // Each of the archiver's two queues.
  LimitiCoda limiti = Archiviatore::kLimiti;
  Esecuzione esecuzione = Esecuzione::thread_proprio;
};

// The page names as they were read during the build: page k at k - 1.
using NomiIndicizzati = std::vector<std::string>;

// Told after every page is handed over: its number and the page count that
// the loop had just taken.
using Avanzamento = std::function<void(std::int64_t pagina, std::int64_t pagine)>;

// Opens the scratch file, emptied as far as any reader can tell, writes the
// page text of `nome_pagina` into it and closes it. `testo` is the page
// text's storage, reused. When the page cannot be read the scratch file is
// left empty.
void scrivi_sito(const std::string& nome_pagina, std::string& testo);

// Files the words of every listed page in `indice` under its page number;
// `avanzamento`, when set, is told of every page.
NomiIndicizzati costruisci_indice(Indice& indice, const OpzioniIndicizzazione& opzioni = {},
                                  const Avanzamento& avanzamento = {});
