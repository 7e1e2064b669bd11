// The page text: a file's words in file order, each followed by one blank.
// The scratch file holds exactly the page text of the page being indexed;
// the tokenizer reads it back and cuts it at the delimiter set.
//
// A pure function over bytes: any thread may call it on its own storage.
#pragma once

#include <string>
#include <string_view>

#include "codifica.hpp"

// The page text of `testo` into `pagina`, whose storage is reused from page
// to page. UTF-8 text loses a byte order mark at its start, which would
// otherwise stick to the page's first word.
void testo_pagina(std::string_view testo, std::string& pagina, Codifica codifica = Codifica::windows_1252);
