// The page text: a file's words in file order, each followed by one blank.
// The scratch file holds exactly the page text of the page being indexed;
// the tokenizer reads it back and cuts it at the delimiter set.
//
// A pure function over bytes: any thread may call it on its own storage.
// Two code sets make the same bytes: a portable one, sixteen bytes a turn,
// and on x86-64 one that takes 64 bytes a turn with AVX-512, which
// testo_pagina runs when the processor has it (istruzioni_cpu).
#pragma once

#include <string>
#include <string_view>

#include "codifica.hpp"
#include "istruzioni.hpp"

// The page text of `testo` into `pagina`, whose storage is reused from page
// to page. UTF-8 text loses a byte order mark at its start, which would
// otherwise stick to the page's first word. `istruzioni` sets how it is
// made, with the same bytes either way: the processor must run it (tests
// name either set; a build without the AVX-512 code runs the portable code
// in its place).
void testo_pagina(std::string_view testo, std::string& pagina, Codifica codifica = Codifica::windows_1252,
                  Istruzioni istruzioni = istruzioni_cpu());
