// The tokenizer: a page text cut into the word list, with each word's key.
//
// Ownership: the word list holds views into the text it was cut from, which
// must outlive them; the keys are copies.
//
// Hidden state: taglia_token keeps its scratch space for the token edges in
// one vector per thread (thread_local), one std::size_t for every byte of the
// page text, kept from text to text for texts of up to about 64 KiB and given
// back after a larger one (spazio_riusato.hpp). So any thread may cut its own
// texts. parser reads the scratch file through the page reader of
// file_parole.hpp, and is for the page loop's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The word list: a page's tokens from position 0, then a null view (a view
// whose data() is null). Tokens are never empty, so a null view ends the list.
using Lista = std::vector<std::string_view>;

// Beside a word list, the key (InsiemeParole::chiave) of each of its words,
// slot for slot up to the count: computed once by the tokenizer, moved
// along with the words by the filters, read by the filing.
using Chiavi = std::vector<std::uint64_t>;

// The keys of the first `num` words of `vet` (0 <= num <= its size).
Chiavi chiavi_di(const Lista& vet, std::int64_t num);

// Cuts a page text into tokens: the first token runs up to the first blank,
// every later one is cut at the whole delimiter set. Fills `vet` with views
// into `html` and a null view after the last, `chiavi` with their keys, and
// returns the count. Both lists are resized, so their storage is reused.
std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi);

// The tokenizer: reads the scratch file back into `html` (its page text) and
// cuts it. `html` must outlive the views in `vet`. Throws like testostringa
// when the scratch file cannot be read. The page loop runs its two halves
// apart: leggi_pagina on the loop, testo_pagina and taglia_token on the
// index's cutting threads (filiera/filiera.hpp).
std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html);
