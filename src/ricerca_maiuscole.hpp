// The query that ignores case (-i): every page that holds the word in any
// case (maiuscole.hpp), newest page first, one line a page.
//
// A word's chain comes from the hash of its bytes as they stand, so a form
// in other capitals may be in any chain: every chain is read. Each chain
// gives its matches in descending page order; they are merged by page.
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
void ricerca_senza_maiuscole(const Teste& lista, std::string_view q, Codifica codifica, const NomePagina& nome,
                             std::string& uscita);
