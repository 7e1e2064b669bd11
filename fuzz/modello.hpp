// A small model of the word rule, the page text, the tokenizer, both filters
// and the bucket, written straight from their definitions and sharing no code
// with libre, so the property checks compare two independent readings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modello {

using Parole = std::vector<std::string>;

// White space: blank, tab, line feed, vertical tab, form feed, carriage return.
bool bianco(unsigned char byte);

// The words of `testo`: maximal runs of bytes that are not white space.
Parole parole(std::string_view testo);

// The words, each followed by one blank.
std::string testo_pagina(std::string_view testo);

// The tokens of a page text: the first ends at a blank, every later one at
// any byte of the delimiter set; no token is empty.
Parole token(std::string_view pagina);

// The stop-word filter as a scan per stop word with the removal step.
Parole senza_stop(Parole lista, const Parole& stop);

// The duplicate filter as the double loop with the removal step.
Parole senza_doppioni(Parole lista);

// The bucket: sum of the low seven bits of the bytes, modulo 53.
int secchio(std::string_view parola);

}  // namespace modello
