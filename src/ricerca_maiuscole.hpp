// The query that ignores case (-i): every page that holds the word in any
// case (maiuscole.hpp), newest page first, one line a page.
//
// A word's chain comes from the hash of its bytes as they stand, so a form
// in other capitals may be in another chain. Each storage holds one copy of
// every distinct word filed through it: the forms that fold like the query
// are found among those copies, and only their chains are read, each node
// told by its word's number. Each chain gives its matches in descending
// page order; they are merged by page.
//
// Reads the index only: any thread, once the filing is over.
#pragma once

#include <string>
#include <string_view>

#include "codifica.hpp"
#include "indice.hpp"

// Appends to `uscita` one result line for every page that holds a word equal
// to `q` once both are folded in `codifica`, from the highest page number
// down; when a page holds several such forms, its line shows the one first
// in byte order (capitals before small letters). When no page holds one,
// the not-found line with `q` as given.
void ricerca_senza_maiuscole(const Indice& indice, std::string_view q, Codifica codifica, const NomePagina& nome,
                             std::string& uscita);
