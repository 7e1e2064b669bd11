/*
 * Wrappers that each run a single indexing step through the libraries' own functions, adding no
 * logic beyond a precondition check and a word lookup. parser loads the page before cutting it.
 */
#include "composizione.hpp"

#include <cassert>
#include <string_view>

#include "arresto.hpp"
#include "classi_byte.hpp"
#include "chiave_parola.hpp"
#include "lettore_pagine.hpp"
#include "lettori_parole.hpp"
#include "taglia.hpp"

Chiavi chiavi_di(const Lista& vet, std::int64_t num) {
  assert(num >= 0 && static_cast<std::size_t>(num) <= vet.size());
  Chiavi chiavi(static_cast<std::size_t>(num));
  for (std::size_t i = 0; i < chiavi.size(); ++i) chiavi[i] = chiave_parola(vet[i]);
  return chiavi;
}

std::int64_t n_parole(const std::string& file_name) { return conta_o_segnala(file_name).value_or(0); }

// Returning false ends the walk: for n_parola 2, word 1 returns true, word 2 is copied and stops
// it. The copy outlives testo, which is destroyed on return. For 0 or less, the first word stops
// the walk with nothing found.
std::optional<std::string> testo_riga(const std::string& file_name, std::int64_t n_parola) {
  const auto testo = leggi_file(file_name);
  if (!testo) return std::nullopt;
  std::optional<std::string> trovata;
  std::int64_t posizione = 0;
  per_ogni_parola(senza_bom(*testo), [&](std::string_view parola) {
    if (++posizione < n_parola) return true;
    if (posizione == n_parola) trovata.emplace(parola);
    return false;
  });
  return trovata;
}

void testostringa(const std::string& file_name, std::string& pagina, Codifica codifica) {
  testo_pagina_file(file_name, pagina, std::nullopt, codifica);
}

std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html, Codifica codifica) {
  testostringa(kSito, html, codifica);
  return taglia_token(html, vet, chiavi, codifica);
}

std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario, Chiavi& chiavi) {
  return filtra_parole_vuote(argv, num, dizionario.parole(), chiavi);
}
