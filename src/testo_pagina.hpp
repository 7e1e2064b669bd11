// The page text: a file's words in file order, each followed by one blank.
// The scratch file holds exactly the page text of the page being indexed;
// the tokenizer reads it back and cuts it at the delimiter set.
//
// A pure function over bytes: any thread may call it on its own storage.
// Two code sets make the same bytes: a portable one, sixteen bytes a turn,
// and on x86-64 one that takes 64 bytes a turn with AVX-512 (F, BW and
// VBMI2), which testo_pagina runs when the processor has it, chosen once.
#pragma once

#include <string>
#include <string_view>

#include "codifica.hpp"

// The page text of `testo` into `pagina`, whose storage is reused from page
// to page. UTF-8 text loses a byte order mark at its start, which would
// otherwise stick to the page's first word.
void testo_pagina(std::string_view testo, std::string& pagina, Codifica codifica = Codifica::windows_1252);

// The code sets behind testo_pagina, for the tests that hold each to the
// same bytes.
enum class CodiceTesto { portabile, avx512 };

// Whether `codice` runs here: the portable code always; the AVX-512 code
// where this build has it and the processor has those features and the
// system lets them be used.
bool codice_disponibile(CodiceTesto codice);

// testo_pagina by `codice`, which must run here (codice_disponibile); in a
// build without the AVX-512 code, the portable code runs in its place.
void testo_pagina(std::string_view testo, std::string& pagina, Codifica codifica, CodiceTesto codice);
