// Indicizzazione: the page loop, which builds the index of every page named
// in the page list. The one the program runs, and the one its tests and the
// fuzzer run.
//
// For each page, in the list's order: the page list counted again, the next
// name read from it, the scratch file opened, the page's text written into
// it and the file closed, the scratch file read back, the dictionary
// checked; those are the loop's, on the calling thread. The page then goes
// to the index's threads (filiera/filiera.hpp), which cut and filter it,
// then file it; the index is complete when costruisci_indice returns.
//
// Failures end the build with an Arresto (arresto.hpp) or a
// MemoriaEsaurita, the one of the earliest page: before each page's file
// steps the loop stops on a failure of the threads, and on a failure of
// its own it first waits for the pages handed over, whose failure wins.
// The threads are stopped before it comes out.
//
// Threads: to be called from the thread that reads the pages
// (the page reader, lettori_parole.hpp), one build at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filiera/filiera.hpp"
#include "indice.hpp"

// The page names as they were read during the build: page k at k - 1.
using NomiIndicizzati = std::vector<std::string>;

// Told after every page is handed over: its number and the page count that
// the loop had just taken.
using Avanzamento = std::function<void(std::int64_t pagina, std::int64_t pagine)>;

// Opens the scratch file, emptied as far as any reader can tell, writes the
// page text in `codifica` of `nome_pagina` into it and closes it. `testo` is
// the page text's storage, reused. When the page cannot be read the scratch
// file is left empty.
void scrivi_sito(const std::string& nome_pagina, std::string& testo, Codifica codifica = Codifica::windows_1252);

// Files the words of every listed page in `indice` under its page number;
// `avanzamento`, when set, is told of every page.
NomiIndicizzati costruisci_indice(Indice& indice, const OpzioniFiliera& opzioni = {},
                                  const Avanzamento& avanzamento = {});
