// A small model of the word rule, the page text, the tokenizer, both filters,
// the bucket and the index, written straight from their definitions and
// sharing no code with libre, so the property checks compare two independent
// readings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace modello {

using Parole = std::vector<std::string>;

// White space: blank, tab, line feed, vertical tab, form feed, carriage return.
bool bianco(unsigned char byte);

// The words of `testo`: maximal runs of bytes that are not white space.
Parole parole(std::string_view testo);

// The words of a page list or dictionary: those of its text after a UTF-8
// byte order mark, if it starts with one.
Parole parole_di_file(std::string_view testo);

// The words, each followed by one blank; `utf8` text first loses a byte
// order mark at its start.
std::string testo_pagina(std::string_view testo, bool utf8 = false);

// The tokens of a page text: the first ends at a blank, every later one at
// any byte of the delimiter set, or in `utf8` text at any of its sixteen
// ASCII bytes and the whole UTF-8 sequences of « » ’; no token is empty.
Parole token(std::string_view pagina, bool utf8 = false);

// The word with every capital of Windows-1252 (A-Z, À-Þ but ×, Š Œ Ž Ÿ)
// made small, in `utf8` the same letters as UTF-8 sequences.
std::string minuscola(std::string_view parola, bool utf8);

// The stop-word filter as a scan per stop word with the removal step.
Parole senza_stop(Parole lista, const Parole& stop);

// The duplicate filter as the double loop with the removal step.
Parole senza_doppioni(Parole lista);

// The bucket: sum of the low seven bits of the bytes, modulo 53.
int secchio(std::string_view parola);

// One node of a chain: its page number and its word.
using Nodo = std::pair<std::int64_t, std::string>;
using Catena = std::vector<Nodo>;

// The 53 chains, by bucket, that filing the filtered words of page 1, then
// page 2, ... builds, each word in its list's order and each new node at the
// head of its bucket's chain. `filtrate[k]` holds the words of page k + 1.
std::vector<Catena> indice(const std::vector<Parole>& filtrate);

}  // namespace modello
