// The named routines that run one step on one thread: the composition the
// tests and fuzz targets compare the pipeline against, in a library of its
// own that the program does not link. The program runs the
// same steps through the page loop (indicizzazione.hpp) and the index's
// threads (filiera/filiera.hpp); these are those steps by their names, each
// over the same units, for a caller that wants one of them alone.
//
// Threads: n_parole, testostringa and parser read through the page reader
// (lettore_pagine.hpp), and are for the page loop's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "codifica.hpp"
#include "dizionario.hpp"
#include "filtri.hpp"
#include "lista.hpp"

// The keys of the first `num` words of `vet` (0 <= num <= its size), one
// by one.
Chiavi chiavi_di(const Lista& vet, std::int64_t num);

// The number of words in the word file. When the file cannot be opened or read,
// writes "Non esiste il file" and a line break and returns 0.
std::int64_t n_parole(const std::string& file_name);

// Word number `n_parola` (from 1) of the file; nothing when the file cannot
// be read or holds fewer words.
std::optional<std::string> testo_riga(const std::string& file_name, std::int64_t n_parola);

// The page text in `codifica` of the file into `pagina`, whose storage is
// reused. When the file cannot be opened or read, throws "Non trovo il file
// <name>\n" with a one-character read.
void testostringa(const std::string& file_name, std::string& pagina, Codifica codifica = Codifica::windows_1252);

// The tokenizer: reads the scratch file back into `html` as page text and
// cuts it (taglia_token), both in `codifica`. `html` must outlive the views
// in `vet`. Throws like testostringa when the scratch file cannot be read.
std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html, Codifica codifica = Codifica::windows_1252);

// The stop-word filter (filtra_parole_vuote) over the dictionary's current
// words.
std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario, Chiavi& chiavi);
