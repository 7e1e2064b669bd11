// libre: the text-processing and index routines of the search engine, every
// one of them and `elemento` by its name, through one include.
//
//   arresto.hpp        failures that end the run; the three file names
//   classi_byte.hpp    the byte classes and the walk over a text's words
//   codifica.hpp       Windows-1252 or UTF-8: the byte order mark, UTF-8's delimiters
//   istruzioni.hpp     the byte loops' instruction sets: portable, or AVX-512
//   lettori_parole.hpp the word readers: files whole or word by word, the query word
//   lettore_pagine.hpp the page loop's reader: pages through one buffer, the page count
//   testo_pagina.hpp   the page text
//   file_sito.hpp      the scratch file: writer, identity, read-back
//   lettura_cache.hpp  a file's last reading, kept while its stamp is unchanged
//   chiave_parola.hpp  a word's 64-bit key
//   lista.hpp          the word list and its keys
//   taglia.hpp         the tokenizer
//   dizionario.hpp     the stop-word dictionary, read again when it changes
//   filtri.hpp         the stop-word and duplicate filters, the cutter
//   archivio.hpp       the node store: nodes and word copies
//   indice.hpp         the chains, their hash, the filing, the query
//   maiuscole.hpp      case folding
//   ricerca_maiuscole.hpp  the query that ignores case
#pragma once

#include "archivio.hpp"
#include "arresto.hpp"
#include "chiave_parola.hpp"
#include "classi_byte.hpp"
#include "codifica.hpp"
#include "dizionario.hpp"
#include "filtri.hpp"
#include "indice.hpp"
#include "istruzioni.hpp"
#include "lettore_pagine.hpp"
#include "lettori_parole.hpp"
#include "lettura_cache.hpp"
#include "lista.hpp"
#include "maiuscole.hpp"
#include "file_sito.hpp"
#include "ricerca_maiuscole.hpp"
#include "taglia.hpp"
#include "testo_pagina.hpp"
