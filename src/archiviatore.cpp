#include "archiviatore.hpp"

#include <utility>

namespace {

// A buffer grown by one very large page is given back rather than kept for
// pages that need a fraction of it.
constexpr std::size_t kTestoTenuto = std::size_t{1} << 20;
constexpr std::size_t kVociTenute = std::size_t{1} << 16;

template <typename Contenitore>
void libera_se_grande(Contenitore& contenitore, std::size_t tenuto) {
  if (contenitore.capacity() > tenuto) Contenitore().swap(contenitore);
}

}  // namespace

Archiviatore::Archiviatore(Indice& indice, LimitiCoda limiti, Esecuzione esecuzione)
    : indice_(indice), coda_(limiti, [this](Lotto& lotto) { archivia_lotto(lotto); }, esecuzione) {}

void Archiviatore::archivia_lotto(Lotto& lotto) {
  testo_pagina(lotto.html, testo_);
  std::int64_t token = taglia_token(testo_, argv_, chiavi_);
  token = filtra_parole_vuote(argv_, token, lotto.vuote->parole, chiavi_);
  confronta(argv_, token, visti_, chiavi_);
  archivia_pagina(indice_, argv_, chiavi_, lotto.pagina);
  // A dictionary read again since is given back once no page needs it.
  lotto.vuote.reset();
  libera_se_grande(lotto.html, kTestoTenuto);
  libera_se_grande(testo_, kTestoTenuto);
  libera_se_grande(argv_, kVociTenute);
  libera_se_grande(chiavi_, kVociTenute);
}

void Archiviatore::archivia(std::int64_t pagina, std::string& html, std::shared_ptr<const ParoleVuote> vuote) {
  consegna_.pagina = pagina;
  consegna_.html.swap(html);
  consegna_.vuote = std::move(vuote);
  coda_.consegna(consegna_, consegna_.html.size());
  html.swap(consegna_.html);
}

void Archiviatore::concludi() { coda_.concludi(); }
