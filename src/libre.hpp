// libre: the text-processing and index routines of the search engine, every
// one of them and `elemento` by its name, through one include.
//
//   arresto.hpp       failures that end the run; the three file names
//   file_parole.hpp   word files and their readers, the page text, the scratch file
//   lettura_cache.hpp a file's last reading, kept while its stamp is unchanged
//   taglia.hpp        the tokenizer, the word list and its keys
//   filtri.hpp        the stop-word and duplicate filters, the dictionary
//   indice.hpp        the index, its storage and hash, the query
#pragma once

#include "arresto.hpp"
#include "file_parole.hpp"
#include "filtri.hpp"
#include "indice.hpp"
#include "lettura_cache.hpp"
#include "taglia.hpp"
