// Property checks of libre against the model, shared by the fuzz targets and
// by the regression test that replays their corpus with the normal build.
//
// Each check takes one input of arbitrary bytes, works in the current
// directory (which must be a private scratch directory: it writes
// "elenco.txt", "dizionario.txt", "sito.txt" and page files there), runs on
// the thread that reads the pages (lettore_pagine.hpp), and returns the
// properties that failed, empty when all held.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using Violazioni = std::vector<std::string>;

// The text pipeline. The input is cut at every kSeparatore: with one piece,
// that piece is the only page and no word is a stop word; with more, the
// last piece is the stop-word dictionary and the others are pages 1, 2, ...
// Each page goes through page text, scratch file, tokenizer, both filters and
// filing, in memory and through the files, by the named one-thread routines;
// then all of them through the page loop that ships (indicizzazione.hpp),
// on the index's threads with tiny ring bounds and counts of cutters and
// filers picked by the input. Both indexes must be the
// model's, chain by chain and node by node, and every interesting word is
// asked for in the page loop's.
inline constexpr std::string_view kSeparatore = "\x1E\x1E";
Violazioni controlla_pipeline(std::string_view dati);

// The word readers. The input, after a two-byte header, is a page list; the
// header may also ask for a second list with padding before the same bytes,
// so that their words straddle the readers' 64 KiB buffers. Word count, the
// word at every position, the word list, the word readers and the page text
// must agree with the model.
Violazioni controlla_lettori(std::string_view dati);

// Bytes shown readably: printable ASCII as is, every other byte as \xHH.
std::string mostra(std::string_view byte);
